#!/usr/bin/env python3
"""Watches the X pointer of $DISPLAY: prints "<time> <x> <y>" each time it has moved, the time in
milliseconds since the epoch (the clock a page's performance.timeOrigin counts from) when the
move was first seen. Polls every half millisecond; runs until it is ended or its output closes.
libX11 through ctypes, so nothing needs installing beside the X server's own libraries."""
import ctypes
import sys
import time


def main():
    x11 = ctypes.cdll.LoadLibrary('libX11.so.6')
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    window = ctypes.c_ulong
    number = ctypes.c_int
    x11.XQueryPointer.argtypes = [ctypes.c_void_p, window, ctypes.POINTER(window), ctypes.POINTER(window),
                                  ctypes.POINTER(number), ctypes.POINTER(number), ctypes.POINTER(number),
                                  ctypes.POINTER(number), ctypes.POINTER(ctypes.c_uint)]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit('x_pointer_watch: cannot open the display')
    root = x11.XDefaultRootWindow(display)
    out = [window(), window(), number(), number(), number(), number(), ctypes.c_uint()]
    refs = [ctypes.byref(v) for v in out]
    last = None
    while True:
        x11.XQueryPointer(display, root, *refs)
        now = time.time() * 1000
        place = (out[2].value, out[3].value)
        if place != last:
            last = place
            try:
                print(f'{now:.3f} {place[0]} {place[1]}', flush=True)
            except BrokenPipeError:
                return
        time.sleep(0.0005)


if __name__ == '__main__':
    main()
