# Writes the bytes of INPUT as a C++ array into OUTPUT.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Generated from the plug-in's icon.\nextern const unsigned char kSqliteSourceIcon[] = {${bytes}};\nextern const int kSqliteSourceIconSize = sizeof(kSqliteSourceIcon);\n")
