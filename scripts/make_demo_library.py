#!/usr/bin/env python3
"""Writes a small demo sample library for trying Wavoria.

    scripts/make_demo_library.py OUT

makes OUT/Wavoria Demo with a few folders of WAV, AIFF and AU files of varied
lengths, channel counts, rates and sample sizes, two corrupt WAVs (one cut off
in its data, one with a header no reader takes), a text file named like a WAV
and a plain text file.
The output is the same on every run. Only the standard library is used.
"""

import argparse
import math
import os
import struct
import sys
import wave


def samples(frames, channels, rate, freq, kind):
    """Interleaved samples in -1..1."""
    out = []
    for i in range(frames):
        t = i / rate
        if kind == "tone":
            v = 0.6 * math.sin(2 * math.pi * freq * t)
        elif kind == "decay":  # a drum-like hit
            v = 0.9 * math.exp(-t * 18) * math.sin(2 * math.pi * freq * t * (1 + 2 * math.exp(-t * 30)))
        elif kind == "noise":  # deterministic, hat-like
            v = 0.5 * math.exp(-t * 40) * math.sin(i * i * 0.6180339887)
        else:  # "chord": a slow pad
            v = 0.25 * sum(math.sin(2 * math.pi * freq * r * t) for r in (1.0, 1.26, 1.5))
            v *= min(1.0, t * 4) * min(1.0, (frames - i) / rate * 4)
        for c in range(channels):
            out.append(v * (1.0 if c == 0 else 0.8))
    return out


def pcm(values, bits, big_endian):
    scale = (1 << (bits - 1)) - 1
    data = bytearray()
    for v in values:
        n = max(-scale - 1, min(scale, int(round(v * scale))))
        b = n.to_bytes(bits // 8, "big" if big_endian else "little", signed=True)
        data += b
    return bytes(data)


def write_wav(path, values, channels, rate, bits):
    data = pcm(values, bits, False)
    if bits == 8:  # 8-bit WAV samples are unsigned
        data = bytes((b + 128) & 0xFF for b in data)
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(bits // 8)
        w.setframerate(rate)
        w.writeframes(data)


def ieee_extended(value):
    """An 80-bit IEEE 754 extended float, as AIFF stores its sample rate."""
    exponent = int(math.floor(math.log2(value)))
    mantissa = int(value * (1 << (63 - exponent)))
    return struct.pack(">HQ", 16383 + exponent, mantissa)


def write_aiff(path, values, channels, rate, bits):
    data = pcm(values, bits, True)
    frames = len(values) // channels
    comm = struct.pack(">hIh", channels, frames, bits) + ieee_extended(rate)
    ssnd = struct.pack(">II", 0, 0) + data
    body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    with open(path, "wb") as f:
        f.write(b"FORM" + struct.pack(">I", len(body)) + body)


def write_au(path, values, channels, rate, bits):
    data = pcm(values, bits, True)
    encoding = {8: 2, 16: 3, 24: 4}[bits]  # linear PCM
    with open(path, "wb") as f:
        f.write(b".snd" + struct.pack(">IIIII", 24, len(data), encoding, rate, channels) + data)


WRITERS = {".wav": write_wav, ".aif": write_aiff, ".aiff": write_aiff, ".au": write_au}

# (relative path, seconds, channels, rate, bits, frequency, kind)
LIBRARY = [
    ("Drums/kick.wav", 0.40, 1, 44100, 16, 55, "decay"),
    ("Drums/snare.aif", 0.30, 1, 48000, 16, 190, "noise"),
    ("Drums/hat closed.au", 0.12, 1, 22050, 16, 0, "noise"),
    ("Drums/tom low.wav", 0.60, 2, 44100, 24, 90, "decay"),
    ("Drums/Acoustic/kick 2.aiff", 0.50, 2, 96000, 24, 60, "decay"),
    ("Drums/Acoustic/ride.au", 1.50, 2, 44100, 16, 0, "noise"),
    ("Tones/sine 440.wav", 2.00, 1, 44100, 16, 440, "tone"),
    ("Tones/sine 1k short.wav", 0.05, 1, 8000, 8, 1000, "tone"),
    ("Tones/stereo 220.aif", 1.00, 2, 32000, 16, 220, "tone"),
    ("Tones/bass 55.au", 3.00, 1, 11025, 16, 55, "tone"),
    ("Pads/warm pad.wav", 6.00, 2, 44100, 16, 130.8, "chord"),
    ("Pads/glass pad.aiff", 4.00, 2, 22050, 16, 261.6, "chord"),
    ("Pads/Long/drone.wav", 12.00, 1, 16000, 16, 65.4, "chord"),
]


def make_library(root):
    made = []
    for rel, seconds, channels, rate, bits, freq, kind in LIBRARY:
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        values = samples(max(1, int(seconds * rate)), channels, rate, freq, kind)
        WRITERS[os.path.splitext(rel)[1].lower()](path, values, channels, rate, bits)
        made.append(path)

    # A WAV cut off in the middle of its data: the header promises 2 s.
    corrupt = os.path.join(root, "Broken", "cut off.wav")
    os.makedirs(os.path.dirname(corrupt), exist_ok=True)
    write_wav(corrupt, samples(88200, 1, 44100, 330, "tone"), 1, 44100, 16)
    with open(corrupt, "r+b") as f:
        f.truncate(44 + 1000)
    made.append(corrupt)

    # A WAV whose format chunk names no channels: no reader can take it.
    bad = os.path.join(root, "Broken", "bad header.wav")
    fmt = struct.pack("<HHIIHH", 1, 0, 44100, 0, 0, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", 4) + b"\0\0\0\0"
    with open(bad, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    made.append(bad)

    # A file with an audio name that is not audio at all, and a plain note.
    fake = os.path.join(root, "Broken", "not audio.wav")
    with open(fake, "w", encoding="utf-8") as f:
        f.write("This file only pretends to be a WAV.\n")
    made.append(fake)
    readme = os.path.join(root, "README.txt")
    with open(readme, "w", encoding="utf-8") as f:
        f.write("A demo sample library for Wavoria, made by scripts/make_demo_library.py.\n")
    made.append(readme)
    return made


def main(argv):
    parser = argparse.ArgumentParser(description="Write a small demo sample library for Wavoria.")
    parser.add_argument("out", help="folder below which 'Wavoria Demo' is made")
    args = parser.parse_args(argv)
    root = os.path.join(args.out, "Wavoria Demo")
    made = make_library(root)
    print(f"{len(made)} files written below {root}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
