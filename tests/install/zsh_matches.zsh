# zsh -f zsh_matches.zsh FPATH_DIR LINE: the matches zsh's completion system offers at the end of
# LINE, one a line (some more than once), with the completion functions of FPATH_DIR first on
# $fpath. An interactive zsh on a pseudo-terminal is given LINE and a Tab.
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1=''; fpath=($1 \$fpath); autoload -U compinit; compinit -u -D"
# The marks are made at run time, so that the terminal's echo of these lines holds none of them.
zpty -w z 'compadd () { builtin compadd -O __hits "$@"; (( ${#__hits} )) && print -l -- "<""match>"${^__hits}; builtin compadd "$@" }'
zpty -w z 'end-of-matches() { print -l "<""end>"; zle send-break }; zle -N end-of-matches; bindkey "^X" end-of-matches'
zpty -w -n z "$2"$'\t'$'\C-X'
while zpty -r z line; do
  [[ $line == *'<end>'* ]] && break
  [[ $line == *'<match>'* ]] && print -r -- "${${line##*<match>}%%$'\r'*}"
done
zpty -d z
