# Turns INPUT into a C++ source that defines
#   extern const unsigned char <SYMBOL>_png[]; extern const unsigned int <SYMBOL>_png_size;
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT}; do not edit.\n"
  "extern const unsigned char ${SYMBOL}_png[] = {\n${bytes}\n};\n"
  "extern const unsigned int ${SYMBOL}_png_size = ${size};\n")
