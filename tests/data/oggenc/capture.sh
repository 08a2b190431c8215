#!/bin/bash
# Captures of what Debian's oggenc (vorbis-tools 1.4.2) prints on its standard
# error, kept as test data for the encoder-output reader. Run it here to make
# them again: a 3-second stereo WAV, a text file named .wav, a missing file,
# outputs that cannot be written, a bit rate the encoder refuses, and the
# progress under locales that write "," for the decimal point, and a disk that
# fills up during the encode (a file size limit stands in for a full disk).
set -euo pipefail
out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - <<'PY'
import math, struct
rate, n = 44100, 44100 * 3
data = b''.join(struct.pack('<hh', int(8000 * math.sin(2 * math.pi * 440 * i / rate)),
                            int(8000 * math.sin(2 * math.pi * 660 * i / rate))) for i in range(n))
hdr = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + \
      struct.pack('<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16) + b'data' + struct.pack('<I', len(data))
open('s.wav', 'wb').write(hdr + data)
# 30 seconds of noise: more than 1 MiB of Ogg at 350 kbps.
import random
random.seed(1)
noise = bytes(random.getrandbits(8) for _ in range(rate * 4 * 30))
hdr = b'RIFF' + struct.pack('<I', 36 + len(noise)) + b'WAVEfmt ' + \
      struct.pack('<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16) + b'data' + struct.pack('<I', len(noise))
open('noise.wav', 'wb').write(hdr + noise)
PY
mkdir loc
localedef -i de_DE -f UTF-8 loc/de_DE.UTF-8 2>/dev/null || true
localedef -i fr_FR -f UTF-8 loc/fr_FR.UTF-8 2>/dev/null || true
echo "hello, this is text" > text.wav
touch file
mkdir dir.ogg
unset LANGUAGE LC_ALL
LANG=C oggenc s.wav -o s.ogg 2> "$out/progress_c.txt" || true
LOCPATH=$work/loc LANG=de_DE.UTF-8 oggenc s.wav -o s.ogg 2> "$out/progress_de.txt" || true
LOCPATH=$work/loc LANG=fr_FR.UTF-8 oggenc s.wav -o s.ogg 2> "$out/progress_fr.txt" || true
LANG=C oggenc - -o s.ogg < s.wav 2> "$out/progress_stdin.txt" || true
LANG=C oggenc -b 128 -r s.wav -o s.ogg 2> "$out/no_percent.txt" || true
LANG=C oggenc text.wav -o t.ogg 2> "$out/not_supported.txt" || true
LOCPATH=$work/loc LANG=fr_FR.UTF-8 oggenc text.wav -o t.ogg 2> "$out/not_supported_fr.txt" || true
LANG=C oggenc missing.wav -o m.ogg 2> "$out/missing_input.txt" || true
LANG=C oggenc s.wav -o file/x.ogg 2> "$out/output_not_a_folder.txt" || true
LANG=C oggenc s.wav -o dir.ogg 2> "$out/output_is_a_folder.txt" || true
LANG=C oggenc -m2 s.wav -o s.ogg 2> "$out/bad_bitrate.txt" || true
# Writes beyond 1 MiB fail (SIGXFSZ ignored, so the write returns an error), as on a full disk.
(trap '' XFSZ; ulimit -f 1024; LANG=C oggenc -b 350 noise.wav -o n.ogg 2> "$out/disk_full.txt") || true
