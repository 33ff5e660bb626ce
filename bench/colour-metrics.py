#!/usr/bin/env python3
"""PSNR (counted up to 40 dB), SSIM and mean CIEDE2000 of pictures against their references.

Reads lines "LABEL REFERENCE CANDIDATE" (8-bit binary PPM files) from the file named, or
standard input, and prints "LABEL PSNR SSIM DE2000" for each; with --no-cap the PSNR is not
held to 40 dB (99 for pictures alike). SSIM is scikit-image's on the
three channels (7 x 7 window, data range 255); CIEDE2000 its colour difference in CIELAB
(D65), averaged over the pixels. A benchmark helper; python3-skimage provides both.
"""
import sys

import numpy as np
from skimage.color import deltaE_ciede2000, rgb2lab
from skimage.metrics import structural_similarity

PSNR_CAP = 40.0


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return np.frombuffer(data, np.uint8, width * height * 3, at).reshape(height, width, 3)


def metrics(reference, candidate, cap):
    a, b = read_ppm(reference), read_ppm(candidate)
    if a.shape != b.shape:
        raise ValueError(f"{candidate}: {b.shape} against {a.shape}")
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    psnr = 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)
    if cap:
        psnr = min(PSNR_CAP, psnr)
    ssim = structural_similarity(a, b, channel_axis=2, data_range=255)
    de = float(np.mean(deltaE_ciede2000(rgb2lab(a), rgb2lab(b))))
    return psnr, ssim, de


def main():
    args = sys.argv[1:]
    cap = "--no-cap" not in args
    args = [a for a in args if a != "--no-cap"]
    lines = open(args[0]) if args else sys.stdin
    for line in lines:
        parts = line.split()
        if len(parts) != 3:
            continue
        psnr, ssim, de = metrics(parts[1], parts[2], cap)
        print(f"{parts[0]} {psnr:.3f} {ssim:.5f} {de:.4f}", flush=True)


if __name__ == "__main__":
    main()
