#!/usr/bin/env bash
# What the program costs on a real terminal (tmux, 80 x 25), in each colour form:
#   - the bytes it writes for the start screen, for one typed character, for a result page after
#     the start screen and for a result page after another one, each with the ratio to the least
#     a careful encoder needs for the same change of the screen;
#   - the CPU time (user + system) and the context switches of the process while it waits ten
#     seconds for a key at the prompt.
# Usage: bench/terminal_bytes.sh [path/to/spulenlauf]   (needs tmux and perl)
#
# The least a careful encoder needs (the "bound") is computed from the two screens tmux holds
# before and after the change, cell by cell (character and colours):
#   - every cell that differs is written, as the UTF-8 bytes of its glyph;
#   - before every run of changed cells the cursor is moved there by the shortest means: nothing
#     when it is there already, CR (column 1 of its row), BS (one left), LF (column 1 of the next
#     row; the terminal's output processing makes it CR LF, and those 2 bytes are what the pane
#     receives and what is counted here), CSI n C / CSI n D / CSI n G on its
#     row, CSI r;c H (CSI r H for column 1) elsewhere, or rewriting the unchanged cells of a short
#     gap on the same row when that is shorter;
#   - before a cell whose colours differ from the terminal's pen, one SGR with only the parameters
#     that change (or a reset, when shorter); the pen before the first cell is the terminal's own
#     for the start screen and is taken as free for the later frames;
#   - at the end the cursor is moved to where the program shows it, by the same means.
# Nothing else counts: no synchronized output, no hiding the cursor while drawing, no cursor shape,
# no line wrap off, and for the start screen no pushing of earlier text into the scrollback (the
# pane is empty when the program starts). The ratio is the program's bytes over the bound. The
# program wraps frames of 320 bytes and more in synchronized output (CSI ? 2026 h ... l, 16 bytes),
# and its first frame pushes the earlier content into the scrollback (CSI 25 H and 25 line feeds,
# 55 bytes as the pane receives them) and turns line wrap off: the bound has neither.
set -euo pipefail

binary=$(realpath "${1:-build/default/spulenlauf}")
[ -x "$binary" ] || { echo "no program at $binary" >&2; exit 1; }
command -v tmux > /dev/null || { echo "tmux is not installed" >&2; exit 1; }

work=$(mktemp -d)
socket="spulenlauf-bytes-$$"
export TERM=${TERM:-xterm-256color}
unset TMUX
printf 'set -g remain-on-exit on\nset -g status off\n' > "$work/tmux.conf"
t() { tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }
socket_path=""
trap 't kill-server 2> /dev/null || true; rm -rf "$work"; [ -z "$socket_path" ] || rm -f "$socket_path"' EXIT

# The bound between two captures (capture-pane -p -e -N): files, the cursor before and after
# (1-based row, column), and whether the terminal's pen is known to be its own at the start.
bound() {
  perl -e '
    use strict; use warnings;
    my ($before_file, $after_file, $r0, $c0, $r1, $c1, $pen_known) = @ARGV;
    my ($W, $H) = (80, 25);
    sub parse {
      my ($file) = @_;
      open(my $fh, "<:raw", $file) or die "$file: $!";
      my @grid; my %pen = (fg => "", bg => "", blink => 0, rev => 0);
      while (my $line = <$fh>) {
        chomp $line;
        my @row;
        while (length $line) {
          if ($line =~ s/^\e\[([0-9;:]*)([\x40-\x7e])//) {
            next unless $2 eq "m";
            my @v = map { $_ eq "" ? 0 : $_ } split /[;:]/, $1, -1;
            @v = (0) unless @v;
            for (my $i = 0; $i < @v; $i++) {
              my $p = $v[$i];
              if ($p == 0) { %pen = (fg => "", bg => "", blink => 0, rev => 0); }
              elsif ($p == 5) { $pen{blink} = 1 } elsif ($p == 25) { $pen{blink} = 0 }
              elsif ($p == 7) { $pen{rev} = 1 } elsif ($p == 27) { $pen{rev} = 0 }
              elsif (($p >= 30 && $p <= 37) || ($p >= 90 && $p <= 97)) { $pen{fg} = $p }
              elsif (($p >= 40 && $p <= 47) || ($p >= 100 && $p <= 107)) { $pen{bg} = $p }
              elsif ($p == 39) { $pen{fg} = "" } elsif ($p == 49) { $pen{bg} = "" }
              elsif ($p == 38 || $p == 48) {
                my $take = ($v[$i + 1] // 0) == 5 ? 2 : ($v[$i + 1] // 0) == 2 ? 4 : 0;
                my $c = join(";", @v[$i .. $i + $take]); $i += $take;
                $pen{$p == 38 ? "fg" : "bg"} = $c;
              }
            }
          } elsif ($line =~ s/^([\x00-\x7f]|[\xc0-\xdf][\x80-\xbf]|[\xe0-\xef][\x80-\xbf]{2}|[\xf0-\xf7][\x80-\xbf]{3})//) {
            push @row, { g => $1, %pen };
          } else { substr($line, 0, 1) = ""; }
        }
        push @row, { g => " ", fg => "", bg => "", blink => 0, rev => 0 } while @row < $W;
        push @grid, \@row;
      }
      push @grid, [ map { { g => " ", fg => "", bg => "", blink => 0, rev => 0 } } 1 .. $W ] while @grid < $H;
      return \@grid;
    }
    sub pen_key { my ($c) = @_; return join("|", $c->{fg}, $c->{bg}, $c->{blink}, $c->{rev}); }
    sub sgr_cost {
      my ($from, $to) = @_;
      return 0 if defined $from && pen_key($from) eq pen_key($to);
      my @full;
      push @full, $to->{fg} if $to->{fg} ne ""; push @full, $to->{bg} if $to->{bg} ne "";
      push @full, 5 if $to->{blink}; push @full, 7 if $to->{rev};
      return 0 unless defined $from;    # the pen before a later frame: taken as free
      my $reset = 3 + length(join(";", @full)) + (@full ? 2 : 0);    # CSI 0;... m or CSI m
      my @change;
      push @change, ($to->{fg} eq "" ? 39 : $to->{fg}) if $to->{fg} ne $from->{fg};
      push @change, ($to->{bg} eq "" ? 49 : $to->{bg}) if $to->{bg} ne $from->{bg};
      push @change, ($to->{blink} ? 5 : 25) if $to->{blink} != $from->{blink};
      push @change, ($to->{rev} ? 7 : 27) if $to->{rev} != $from->{rev};
      my $partial = 3 + length(join(";", @change));
      return $partial < $reset ? $partial : $reset;
    }
    sub move_cost {
      my ($r, $c, $tr, $tc) = @_;
      return 0 if $r == $tr && $c == $tc;
      my @ways;
      if ($r == $tr) {
        push @ways, 1 if $tc == 1;
        push @ways, 1 if $tc == $c - 1;
        push @ways, 3 + length($tc - $c) if $tc > $c;
        push @ways, 3 + length($c - $tc) if $tc < $c;
        push @ways, 3 + length($tc);
      } else {
        push @ways, 2 if $tr == $r + 1 && $tc == 1;
        push @ways, $tc == 1 ? 3 + length($tr) : 4 + length($tr) + length($tc);
      }
      my ($best) = sort { $a <=> $b } @ways;
      return $best;
    }
    my $before = parse($before_file);
    my $after = parse($after_file);
    my ($r, $c) = ($r0, $c0);
    my $pen = $pen_known ? { fg => "", bg => "", blink => 0, rev => 0 } : undef;
    my ($total, $cells, $runs) = (0, 0, 0);
    for my $row (1 .. $H) {
      my $col = 1;
      while ($col <= $W) {
        my $b = $before->[$row - 1][$col - 1]; my $a = $after->[$row - 1][$col - 1];
        if ($a->{g} eq $b->{g} && pen_key($a) eq pen_key($b)) { $col++; next; }
        # a changed cell: get there (moving, or rewriting a short gap on the same row)
        my $move = move_cost($r, $c, $row, $col);
        if ($r == $row && $c < $col && defined $pen) {
          my $gap = 0;
          for my $k ($c .. $col - 1) {
            my $g = $after->[$row - 1][$k - 1];
            if (pen_key($g) ne pen_key($pen)) { $gap = undef; last; }
            $gap += length $g->{g};
          }
          $move = $gap if defined $gap && $gap < $move;
        }
        $runs++ if $move > 0 || !($r == $row && $c == $col);
        $total += $move;
        $total += sgr_cost($pen, $a); $pen = $a;
        $total += length $a->{g}; $cells++;
        ($r, $c) = ($row, $col + 1);
        $col++;
      }
    }
    $c = $W if $c > $W;
    $total += move_cost($r, $c, $r1, $c1);
    print "$total $cells $runs\n";
  ' "$@"
}

size() { stat -c %s "$work/out.bin"; }

# Waits until the pane shows `text` and the program has written nothing more for 300 ms.
settle() {
  local text=$1 last=-1 now steady=0
  for _ in $(seq 1 250); do
    now=$(size)
    if t capture-pane -p -t bench | grep -qF -- "$text" && [ "$now" = "$last" ]; then
      steady=$((steady + 1))
      [ $steady -ge 15 ] && return 0
    else
      steady=0
    fi
    last=$now
    sleep 0.02
  done
  echo "timed out waiting for: $text" >&2
  return 1
}

cursor() { t display -p -t bench '#{cursor_y} #{cursor_x}' | awk '{ print $1 + 1, $2 + 1 }'; }
capture() { t capture-pane -p -e -N -t bench > "$1"; }

# One measured frame: what changes between capture $1 (cursor $2) and now; bytes since offset $3.
report() {
  local label=$1 before=$2 before_cursor=$3 offset=$4 pen_known=$5
  local after="$work/after.txt" bytes figures bound cells runs
  capture "$after"
  bytes=$(( $(size) - offset ))
  read -r bound cells runs < <(bound "$before" "$after" $before_cursor $(cursor) "$pen_known")
  printf '  %-34s %6d bytes   bound %5d (%4d cells, %3d runs)   ratio %6.2f\n' \
    "$label" "$bytes" "$bound" "$cells" "$runs" "$(echo "$bytes / $bound" | bc -l)"
  cp "$after" "$work/last.txt"
}

measure() {
  local name=$1 environment=$2 cpu=$3
  echo "$name ($environment):"
  rm -f "$work/out.bin"
  : > "$work/out.bin"
  # The pane waits for a line (not echoed) before the program starts, so that every byte the
  # program writes is caught.
  t new-session -d -s bench -x 80 -y 25 \
    "env -i PATH=/usr/bin:/bin $environment sh -c 'stty -echo; read line; exec \"$binary\"'"
  socket_path=$(t display -p -t bench '#{socket_path}')
  t pipe-pane -o -t bench "cat >> '$work/out.bin'"
  sleep 0.2
  capture "$work/blank.txt"
  t send-keys -t bench Enter
  settle "eingeben"
  report "start screen" "$work/blank.txt" "1 1" 0 1

  local offset before_cursor
  offset=$(size); before_cursor=$(cursor); capture "$work/before.txt"
  t send-keys -t bench -l 5
  settle "eingeben: (0 = Ende) 5"
  report "one typed character" "$work/before.txt" "$before_cursor" "$offset" 0

  t send-keys -t bench BSpace; t send-keys -t bench -l 100
  settle "eingeben: (0 = Ende) 100"
  offset=$(size); before_cursor=$(cursor); capture "$work/before.txt"
  t send-keys -t bench Enter
  settle "Restzeit"
  report "result page after the start screen" "$work/before.txt" "$before_cursor" "$offset" 0

  t send-keys -t bench -l 200
  settle "eingeben: (0 = Ende) 200"
  offset=$(size); before_cursor=$(cursor); capture "$work/before.txt"
  t send-keys -t bench Enter
  settle "stand: 200"
  report "result page after another one" "$work/before.txt" "$before_cursor" "$offset" 0

  if [ "$cpu" = 1 ]; then
    local pid ticks stat0 stat1 switches0 switches1
    pid=$(t display -p -t bench '#{pane_pid}')
    ticks=$(getconf CLK_TCK)
    stat0=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat")
    switches0=$(awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$pid/status")
    sleep 10
    stat1=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat")
    switches1=$(awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$pid/status")
    printf '  waiting 10 s for a key: %d ticks of CPU (%d ms; a tick is %d ms), %d context switches\n' \
      $((stat1 - stat0)) $(((stat1 - stat0) * 1000 / ticks)) $((1000 / ticks)) \
      $((switches1 - switches0))
  fi
  t send-keys -t bench -l 0; t send-keys -t bench Enter
  sleep 0.2
  t kill-server 2> /dev/null || true
  rm -f "$socket_path"
}

measure "true colour" "COLORTERM=truecolor TERM=xterm-256color" 0
measure "256 colours" "TERM=xterm-256color" 1
measure "16 colours" "TERM=xterm" 0
measure "no colour" "NO_COLOR=1 TERM=xterm-256color" 0
