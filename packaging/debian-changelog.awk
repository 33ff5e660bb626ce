# CHANGELOG.md, in the Keep a Changelog form, as a Debian changelog: one entry for each
# version with a date (not Unreleased), newest first, each item of its sections a line
# "* Added: ...", the plain text under a version an item of its own.
#
#   awk -v maintainer="Name <address>" -v package=velmora -f debian-changelog.awk CHANGELOG.md
function flush_item(    text, words, n, i, line, lead) {
  if (item == "") return
  text = item
  item = ""
  gsub(/`/, "", text)
  n = split(text, words, / +/)
  line = "  *"
  for (i = 1; i <= n; i++) {
    if (words[i] == "") continue
    if (length(line) + 1 + length(words[i]) > 78 && line != "  *" && line != "   ") {
      print line
      line = "   "
    }
    line = line " " words[i]
  }
  print line
}
function flush_entry() {
  flush_item()
  if (version == "") return
  print ""
  print " -- " maintainer "  " stamp
  print ""
  version = ""
}
/^## \[/ {
  flush_entry()
  match($0, /\[[^]]+\]/)
  name = substr($0, RSTART + 1, RLENGTH - 2)
  if (!match($0, /[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]/)) next
  day = substr($0, RSTART, RLENGTH)
  command = "LC_ALL=C date -u -R -d " day
  command | getline stamp
  close(command)
  version = name
  section = ""
  print package " (" version ") unstable; urgency=medium"
  print ""
  next
}
version == "" { next }
/^### / { flush_item(); section = substr($0, 5) ": "; next }
/^- / { flush_item(); item = section substr($0, 3); next }
/^  +[^ ]/ && item != "" { sub(/^ +/, ""); item = item " " $0; next }
/^$/ { flush_item(); next }
{ if (item == "") item = $0; else item = item " " $0 }
END { flush_entry() }
