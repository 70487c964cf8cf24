# Doxygen input filter for the installed headers, whose comments are plain
# "//" lines: the block that opens a file describes the file, a block above a
# declaration describes it, and a comment after code on its line describes
# that member or enumerator. Prints the file with those made documentation
# comments. A comment line right under a trailing comment continues or
# annotates it and stays plain.
BEGIN { top = 1 }
{
    line = $0
    if (top && line ~ /^\/\//) {
        if (NR == 1) print "/// @file"
        sub(/^\/\//, "///", line)
        print line
        next
    }
    top = 0
    trailing = 0
    if (line ~ /^[ \t]*\/\//) {
        if (!after_trailing) sub(/\/\//, "///", line)
        else trailing = 1
    } else if (line ~ /[^ \t][ \t]+\/\/ /) {
        sub(/[ \t]\/\/ /, " ///< ", line)
        trailing = 1
    }
    after_trailing = trailing
    print line
}
