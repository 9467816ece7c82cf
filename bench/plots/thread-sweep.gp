# The thread sweep's plot, drawn by bench/stages/sweep.py from the sweep.dat that it writes from
# its JSON: what a bigger grayomp team speeds up (the parallel region) against what it cannot
# (reading and writing, on the main thread) and the whole run. Variables set on the command line: data, output, cpus, subtitle.
set terminal pngcairo size 900,620 font ",10" noenhanced
set output output
set title "grayomp: time against the team size (OMP_NUM_THREADS)\n".subtitle
set xlabel "threads in the team"
set ylabel "milliseconds (log scale)"
set logscale xy
set xtics (1, 2, 4, 8, 16, 32)
set xrange [0.85:38]
set grid xtics ytics mytics
set key outside below center horizontal maxrows 2 box spacing 1.3 width 1
set bmargin 8
set arrow from cpus, graph 0 to cpus, graph 1 nohead dashtype 3 linecolor "gray40"
set label sprintf("%d CPUs", cpus) at cpus, graph 0.04 right offset -0.5, 0 textcolor "gray40"
set style data linespoints

# The region's time with one thread, divided by the team: what perfect scaling would give.
stats data using 4 every ::0::0 nooutput
first_gray = STATS_max

plot data using 1:6 title "whole run" linewidth 2.5 pointtype 7 linecolor "black", \
     data using 1:3 title "read (main thread)" linewidth 2 pointtype 5 linecolor "#1f77b4", \
     data using 1:5 title "write (main thread)" linewidth 2 pointtype 9 linecolor "#2ca02c", \
     data using 1:7 title "whole run, spinning (GOMP_SPINCOUNT=300000)" dashtype 2 pointtype 6 linecolor "gray50", \
     data using 1:4 title "gray levels: the parallel region" linewidth 2.5 pointtype 13 linecolor "#d62728", \
     data using 1:(first_gray / $1) title "the region if it scaled perfectly" dashtype 3 linewidth 1.5 linecolor "#d62728" with lines
