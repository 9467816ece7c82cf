# The scaling stage's plot, drawn by bench/stages/scaling.py from the scaling.dat that it writes
# from its JSON: the time of a pixel against the pixels, for grayseq and one team (grayomp). A
# linear conversion draws two flat lines. Variables set on the command line: data, output, cpus,
# subtitle.
set terminal pngcairo size 900,560 font ",10" noenhanced
set output output
set title "time a pixel against the pixels\n".subtitle
set xlabel "pixels of the image (log scale)"
set ylabel "nanoseconds a pixel"
set logscale x
set format x "%.0s%c"
set yrange [0:*]
set grid xtics ytics
set key outside below center horizontal box
set bmargin 6
set style data linespoints
plot data using 1:2 title "grayseq" linewidth 2.5 pointtype 7 linecolor "black", \
     data using 1:3 title "grayomp (the runtime's default team)" linewidth 2.5 pointtype 5 linecolor "#d62728"
