# Shared by the benchmark scripts: source it from bench/NAME/run.sh.

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# Nanoseconds since the epoch.
now() { date +%s%N; }
