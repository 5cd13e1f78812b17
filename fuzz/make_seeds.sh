#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora into fuzz/corpus/: our own files (make_fuzz_seeds, built
# by the "fuzz" preset), the inputs that once crashed the plug-in (tests/data/repro), WAV files
# of every sample format from sox and Standard MIDI files from mido.
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=fuzz/corpus
build/fuzz/fuzz/make_fuzz_seeds "$corpus"

cp tests/data/repro/*.dat "$corpus/fuzz_project/"
cp tests/data/repro/*.wav "$corpus/fuzz_riff_wav/"

wav=$corpus/fuzz_riff_wav
sox -n -r 8000 -c 1 -b 8 -e unsigned-integer "$wav/sox-u8.wav" synth 0.01 sine 440
sox -n -r 44100 -c 2 -b 24 -e signed-integer "$wav/sox-s24.wav" synth 0.002 sine 440
sox -n -r 48000 -c 1 -b 32 -e signed-integer "$wav/sox-s32.wav" synth 0.002 sine 440
sox -n -r 44100 -c 1 -b 64 -e floating-point "$wav/sox-f64.wav" synth 0.002 sine 440
sox -n -r 44100 -c 3 -b 16 -e signed-integer "$wav/sox-extensible.wav" synth 0.001 sine 440

midi=$corpus/fuzz_midi_file
mkdir -p "$midi"
cp examples/demo.mid "$midi/demo.mid"
/usr/bin/python3 - "$midi" <<'PY'
import sys
import mido

folder = sys.argv[1]

song = mido.MidiFile(type=1, ticks_per_beat=96)
tempo = mido.MidiTrack()
tempo.append(mido.MetaMessage('set_tempo', tempo=400000, time=0))
tempo.append(mido.MetaMessage('time_signature', numerator=3, denominator=4, time=0))
tempo.append(mido.MetaMessage('set_tempo', tempo=600000, time=192))
song.tracks.append(tempo)
notes = mido.MidiTrack()
notes.append(mido.Message('program_change', channel=2, program=5, time=0))
for i, key in enumerate([60, 64, 67, 72]):
    notes.append(mido.Message('note_on', channel=2, note=key, velocity=90, time=24 if i else 0))
    notes.append(mido.Message('note_on', channel=2, note=key, velocity=0, time=24))
notes.append(mido.Message('control_change', channel=2, control=7, value=100, time=0))
notes.append(mido.Message('pitchwheel', channel=2, pitch=-2000, time=10))
notes.append(mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01], time=5))
song.tracks.append(notes)
song.save(folder + '/mido-format1.mid')

single = mido.MidiFile(type=0, ticks_per_beat=480)
track = mido.MidiTrack()
track.append(mido.Message('note_on', note=48, velocity=100, time=0))
track.append(mido.Message('aftertouch', value=50, time=120))
track.append(mido.Message('note_off', note=48, velocity=0, time=360))
track.append(mido.MetaMessage('marker', text='loop', time=0))
single.tracks.append(track)
single.save(folder + '/mido-format0.mid')

# The same notes with SMPTE time (25 frames of 40 ticks), which mido does not write.
with open(folder + '/mido-format0.mid', 'rb') as f:
    data = bytearray(f.read())
data[12:14] = bytes([0x100 - 25, 40])
with open(folder + '/smpte.mid', 'wb') as f:
    f.write(data)
PY
echo "seeds in $corpus:"
for target in "$corpus"/*; do echo "  $(basename "$target"): $(ls "$target" | wc -l) files"; done

# Skin pictures: BMP files of several depths from netpbm, and picture and global descriptions.
bmp=$corpus/fuzz_skin_picture
mkdir -p "$bmp"
printf 'P3\n4 3\n255\n255 0 0  0 255 0  0 0 255  255 255 255\n0 0 0  128 128 128  10 20 30  200 100 50\n1 2 3  4 5 6  7 8 9  250 240 230\n' > "$bmp/seed.ppm"
ppmtobmp -bpp 24 "$bmp/seed.ppm" > "$bmp/rgb24.bmp"
ppmtobmp -bpp 8 "$bmp/seed.ppm" > "$bmp/palette8.bmp"
ppmtobmp -bpp 4 "$bmp/seed.ppm" > "$bmp/palette4.bmp"
ppmtobmp -windows -bpp 24 "$bmp/seed.ppm" > "$bmp/windows24.bmp"
ppmtobmp -os2 -bpp 24 "$bmp/seed.ppm" > "$bmp/os2.bmp"
rm "$bmp/seed.ppm"
text=$corpus/fuzz_skin_description
mkdir -p "$text"
printf 'type knob\nframe_size 32,32\nmouse_response 3\ntransparent_pixel 0 0\n' > "$text/knob.txt"
printf 'type slider\nframe_size 20 100\nhandle_rect 0 0 20 10\nhandle_range 5 95\norientation 1\n' > "$text/slider.txt"
printf 'type bargraph\nsegment 10 3\nframe_size 0 -4\ntiled 1\n' > "$text/bargraph.txt"
printf 'FONT_CATEGORY normal\nfont-family "Arial"\nfont-size 12\nfont-color 0 0 0\n; a comment\nFONT_CATEGORY big\nfont-family sans-serif\nfont-size 24\nfont-color 255,255,0\n' > "$text/global.txt"
