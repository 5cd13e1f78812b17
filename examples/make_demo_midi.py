#!/usr/bin/python3
"""Writes demo.mid: a lone A4 (440 Hz) to start, then eight bars of chords with a melody on
top, for the demo render."""
import mido

TICKS = 480
mid = mido.MidiFile(type=1, ticks_per_beat=TICKS)
meta = mido.MidiTrack()
meta.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(100), time=0))
meta.append(mido.MetaMessage('time_signature', numerator=4, denominator=4, time=0))
meta.append(mido.MetaMessage('end_of_track', time=0))
mid.tracks.append(meta)

def track(notes):
    """notes: (start_beat, length_beats, note, velocity) -> a track with delta times."""
    events = []
    for start, length, note, vel in notes:
        events.append((int(start * TICKS), 1, note, vel))
        events.append((int((start + length) * TICKS) - 10, 0, note, 0))
    events.sort(key=lambda e: (e[0], e[1]))
    t = mido.MidiTrack()
    now = 0
    for tick, on, note, vel in events:
        kind = 'note_on' if on else 'note_off'
        t.append(mido.Message(kind, note=note, velocity=vel if on else 64, time=tick - now))
        now = tick
    t.append(mido.MetaMessage('end_of_track', time=0))
    return t

# A minor, F major, C major, G major, twice; first chord starts on A3 (note 57).
chords = [[57, 60, 64], [53, 57, 60], [48, 52, 55], [55, 59, 62]] * 2
pad = [(2 + bar * 4, 4, n, 70) for bar, chord in enumerate(chords) for n in chord]
melody_notes = [69, 72, 76, 74, 72, 69, 67, 69, 65, 69, 72, 74, 76, 74, 72, 71] * 2
melody = [(0, 1.5, 69, 100)] + [(2 + i * 2, 1.5, n, 96) for i, n in enumerate(melody_notes)]
mid.tracks.append(track(pad))
mid.tracks.append(track(melody))
mid.save('demo.mid')
