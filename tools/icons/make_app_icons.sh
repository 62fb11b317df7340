#!/bin/sh
# Renders the program's icon (packaging/icons/Sorvex.svg) into the PNG
# sizes of the hicolor theme that are kept beside it. Needs rsvg-convert
# (Debian librsvg2-bin); run again after changing the SVG.
set -eu
cd "$(dirname "$0")/../../packaging/icons"
for size in 48 256; do
    rsvg-convert -w $size -h $size -o Sorvex-$size.png Sorvex.svg
done
