# The sweep of the parallel-io stage, drawn by bench/stages/parallel-io.py from the data that it
# writes from its JSON: the speedup over grayseq of both ways to run a team against the threads,
# on two image sizes, each beside Amdahl's curve for its parallel share. Blocks of the data, in
# order: main size default, main size --parallel-io, big size default, big size --parallel-io.
# Variables set on the command line: data, output, cpus, subtitle, main, big.
set terminal pngcairo size 900,620 font ",10" noenhanced
set output output
set title "Speedup over grayseq against the team (OMP_NUM_THREADS)\n".subtitle
set xlabel "threads in the team"
set ylabel "speedup over grayseq (log scale)"
set logscale xy
set xrange [0.85:cpus * 1.2]
set grid xtics ytics mytics
set key outside below center horizontal maxrows 4 box spacing 1.3 width 1
set bmargin 10
set arrow from cpus, graph 0 to cpus, graph 1 nohead dashtype 3 linecolor "gray40"
set label sprintf("%d CPUs", cpus) at cpus, graph 0.04 right offset -0.5, 0 textcolor "gray40"
set style data linespoints

plot data index 1 using 1:2 title "--parallel-io, ".main linewidth 2.5 pointtype 7 linecolor "#d62728", \
     data index 1 using 1:4 title "Amdahl, --parallel-io, ".main with lines dashtype 2 linecolor "#d62728", \
     data index 3 using 1:2 title "--parallel-io, ".big linewidth 2.5 pointtype 5 linecolor "#ff7f0e", \
     data index 3 using 1:4 title "Amdahl, --parallel-io, ".big with lines dashtype 2 linecolor "#ff7f0e", \
     data index 0 using 1:2 title "default order, ".main linewidth 2 pointtype 9 linecolor "#1f77b4", \
     data index 0 using 1:4 title "Amdahl, default order, ".main with lines dashtype 3 linecolor "#1f77b4", \
     data index 2 using 1:2 title "default order, ".big linewidth 2 pointtype 11 linecolor "#2ca02c", \
     data index 2 using 1:4 title "Amdahl, default order, ".big with lines dashtype 3 linecolor "#2ca02c", \
     1 title "grayseq" with lines dashtype 1 linecolor "gray50"
