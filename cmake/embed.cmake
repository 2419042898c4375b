# Writes the bytes of INPUT as a C array named NAME into OUTPUT: cmake -DINPUT= -DOUTPUT= -DNAME= -P
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}.new "// Made from ${INPUT} by the build.\nconst unsigned char ${NAME}[] = {${bytes}};\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
