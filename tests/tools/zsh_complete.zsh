# zsh -f zsh_complete.zsh FOLDER LINE...
# Completes each LINE as Tab does in an interactive zsh on a pseudo-terminal (zpty), with compinit
# and the completion functions of FOLDER, and writes one line per LINE: the matches offered,
# each as "match<TAB>description", separated by "|". compadd is wrapped so that it hands its
# matches to this script instead of the screen. The markers are sent split ("<do""ne>"), so that
# the shell's echo of the commands does not hold them.
zmodload zsh/zpty || exit 1
folder=$1
shift
zpty shell zsh -f -i
zpty -w shell "PS1='' RPS1=''; fpath=(${(q)folder} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w shell 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a hits descriptions
  local i=${@[(i)-d]}
  if (( i < $# )); then descriptions=("${(@P)${@[i+1]}}"); fi
  builtin compadd -A hits -D descriptions "$@"
  for i in {1..$#hits}; do print -r -- "<ma""tch>${hits[i]}<he""lp>${descriptions[i]}"; done
}'
# Tab completes, then says it is done: the next keys are sent only then, since zsh gives up a
# completion when keys are already waiting.
zpty -w shell 'complete-then-mark() { zle complete-word; print -r -- "<do""ne>"; }'
zpty -w shell 'zle -N complete-then-mark; bindkey "^I" complete-then-mark'
zpty -w shell "print '<re''ady>'"
zpty -r shell output '*<ready>*' || exit 1
for line in "$@"; do
  zpty -w -n shell "$line"$'\t'
  zpty -r shell output '*<done>*' || exit 1
  zpty -w -n shell $'\C-u'
  matches=()
  for out in ${(f)output//$'\r'/}; do
    [[ $out == *'<match>'* ]] || continue
    hit=${${out#*<match>}%%<help>*}
    [[ -n ${hit// /} ]] && matches+=("$hit"$'\t'"${out#*<help>}")
  done
  print -r -- "${(j:|:)matches}"
done
zpty -d shell
