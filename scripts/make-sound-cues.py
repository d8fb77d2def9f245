#!/usr/bin/env python3
"""Generates the two short sound cues bundled with the display (src/platform/sounds/).

alert.wav: a two-note chime (A5 then E6), about 360 ms; click.wav: a 30 ms tick.
16-bit PCM, mono, 44.1 kHz. The output is deterministic: re-running the script gives the same bytes.
Only the Python standard library is used.
"""
import math
import os
import struct
import wave

RATE = 44100
OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "platform", "sounds")


def tone(freq, duration, volume, attack=0.005, decay=6.0):
    """A sine with a short linear attack and an exponential decay (no click at either end)."""
    count = int(RATE * duration)
    samples = []
    for i in range(count):
        t = i / RATE
        envelope = min(1.0, t / attack) * math.exp(-decay * t)
        # Fade the last 5 ms to zero so the cue never ends on a step.
        tail = min(1.0, (count - i) / (RATE * 0.005))
        value = math.sin(2 * math.pi * freq * t) + 0.25 * math.sin(4 * math.pi * freq * t)
        samples.append(volume * envelope * tail * value / 1.25)
    return samples


def write(name, samples):
    path = os.path.join(OUT_DIR, name)
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s)) * 32767))) for s in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)
    print(f"{os.path.normpath(path)}: {len(samples) / RATE * 1000:.0f} ms")


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    write("alert.wav", tone(880.0, 0.16, 0.8, decay=8.0) + tone(1318.5, 0.20, 0.8, decay=10.0))
    write("click.wav", tone(2000.0, 0.03, 0.6, attack=0.001, decay=120.0))


if __name__ == "__main__":
    main()
