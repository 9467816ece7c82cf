# The wide stage's plot, drawn by bench/stages/wide.py from the wide.dat that it writes from its
# JSON: each program's time per input byte against the image's maximum. Flat is the aim: a wider
# maximum has longer numbers, but the work a byte should stay the same. Variables set on the
# command line: data, output, cpus, subtitle, columns (the programs), names (their names).
set terminal pngcairo size 900,560 font ",10" noenhanced
set output output
set title "time a byte of input against the maximum\n".subtitle
set xlabel "maximum of the samples (log scale)"
set ylabel "nanoseconds a byte of input (log scale)"
set logscale xy
set xtics (255, 1023, 4095, 65535)
set xrange [180:90000]
set grid xtics ytics mytics
set key outside below center horizontal box
set bmargin 6
set style data linespoints
plot for [k = 1:columns] data using 1:(column(k + 1)) title word(names, k) linewidth 2 pointtype (4 + 2 * k)
