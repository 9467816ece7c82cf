# make help: the rules of the Makefile it reads, each with the "## " line just above it, and the
# settings that a command line may give (the NAME ?= DEFAULT lines). A rule that .PHONY names and
# no "## " line describes is listed at the end, so that a new rule without one shows.
#   awk -f make-help.awk Makefile
function trim(text) {
  sub(/^[ \t]+/, "", text)
  sub(/[ \t\\]+$/, "", text)
  return text
}
phony_continues {
  phony_words = phony_words " " $0
  phony_continues = /\\$/
  next
}
/^\.PHONY:/ {
  phony_words = phony_words " " substr($0, 8)
  phony_continues = /\\$/
  next
}
/^## / {
  about = about == "" ? substr($0, 4) : about " " substr($0, 4)
  next
}
/^[A-Z_]+ \?=( |$)/ {
  value = trim(substr($0, index($0, "?=") + 2))
  if (value == "") value = "empty"
  if (sub(/^\$\(shell /, "", value)) value = "`" substr(value, 1, length(value) - 1) "`"
  settings[++setting_count] = $1 " (default " value ")"
}
about != "" && /^[^#\t ][^:=]*:([^=]|$)/ {
  names = substr($0, 1, index($0, ":") - 1)
  count = split(names, name_list, " ")
  for (k = 1; k <= count; ++k) {
    rules[++rule_count] = name_list[k]
    abouts[rule_count] = about
    described[name_list[k]] = 1
  }
}
{ about = "" }
END {
  print "make RULE, where RULE is one of:"
  for (k = 1; k <= rule_count; ++k) printf "  %-18s %s\n", rules[k], abouts[k]
  print "Settings, as NAME=VALUE on the command line:"
  for (k = 1; k <= setting_count; ++k) print "  " settings[k]
  count = split(phony_words, phony_list, " ")
  missing = ""
  for (k = 1; k <= count; ++k) {
    word = phony_list[k]
    if (word == "\\" || word ~ /\$/ || (word in described)) continue
    missing = missing " " word
  }
  print "Each rule first installs what it needs where it is missing (CMake, Ninja and g++ for a"
  print "build, and what its tests or tools need) with apt-get when run as root; otherwise it"
  print "prints the apt-get line that would, and stops with status 1."
  if (missing != "") print "Rules without a description here:" missing
}
