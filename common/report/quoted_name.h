#pragma once

#include <string>
#include <string_view>

namespace p3 {

// How a message shows a name or a value that came from the user (a file name, an operand, an
// option's value, an environment variable's value), so that every message stays one line and no
// control byte reaches the terminal.
//
// A name is plain when it is not empty, is UTF-8 text without control characters (the bytes 0x00
// to 0x1F and 0x7F, and the characters U+0080 to U+009F), and holds no colon followed by a blank,
// which would read as the end of the name in `program: name: what` (a blank or a colon alone
// leaves it plain). Where quoting is needed, the form is the shell's own, as
// `ls --quoting-style=shell-escape` writes it, and can be pasted back into bash: text stands in
// single quotes, a single quote as \', and each run of control characters and of bytes that are
// not UTF-8 text in $'...' with \a, \b, \t, \n, \v, \f and \r, and three octal digits for any
// other byte. So "a: b.ppm" is 'a: b.ppm', "a", newline, "b" is 'a'$'\n''b', escape and "[0m" is
// ''$'\033''[0m', the byte 0xFF is ''$'\377', and the empty name is ''.

// A plain name as it is; any other in the shell's escaped form.
std::string quoted_name(std::string_view name);

// Always in the escaped form: a plain value in single quotes ('b.ppm'), any other as quoted_name
// gives it. For the values that a message sets in quotes of its own.
std::string quoted_value(std::string_view value);

}  // namespace p3
