#!/usr/bin/python3
"""How long the program's windows stop answering: a freeze, measured from outside.

Every STEP seconds a _NET_WM_PING is sent to one of the program's top-level windows; Qt
answers it from the program's event loop (to the root window), so an answer that comes late
is a time when the event loop did not run (a read waiting on the server, a link being
opened). Each answer later than --slow seconds is written to LOG with the time the ping was
sent and how late it came; a line every minute shows the probe is alive. It ends when the window is destroyed.

    /usr/bin/python3 tools/ui-trials/event_loop_probe.py --display :72 --window 0x400105 \\
        --log /tmp/mine/freezes.log

It needs python3-xlib (Debian's package). Screenshots taken with ImageMagick's `import`
grab the X server for a second or more: pings sent meanwhile come back late too, so leave
out the moments of your own screenshots when you read the log. End it by its process id.
"""
import argparse
import select
import time

from Xlib import X, display
from Xlib.protocol import event


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--display", required=True)
    ap.add_argument("--window", required=True, help="a top-level window of the program (xdotool's id)")
    ap.add_argument("--log", required=True)
    ap.add_argument("--step", type=float, default=0.1)
    ap.add_argument("--slow", type=float, default=0.3)
    args = ap.parse_args()

    d = display.Display(args.display)
    wid = int(args.window, 0)
    root = d.screen().root
    # Qt sends the answer to the root window for the structure-notify listeners.
    root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
    protocols = d.intern_atom("WM_PROTOCOLS")
    ping = d.intern_atom("_NET_WM_PING")
    win = d.create_resource_object("window", wid)
    out = open(args.log, "a", buffering=1)
    out.write("%.3f\tstart\t0x%x\n" % (time.time(), wid))
    sent = {}
    gone = []  # the window was destroyed: the program ended or closed it
    n = 0
    next_ping = time.monotonic()
    next_alive = time.monotonic() + 60
    while True:
        now = time.monotonic()
        if now >= next_ping:
            n += 1
            win.send_event(event.ClientMessage(window=win, client_type=protocols, data=(32, [ping, n, wid, 0, 0])),
                           event_mask=0, onerror=lambda *_: gone.append(True))
            d.flush()
            sent[n] = (now, time.time())
            next_ping = now + args.step
        if now >= next_alive:
            out.write("%.3f\talive\t%d unanswered\n" % (time.time(), len(sent)))
            next_alive = now + 60
        select.select([d.fileno()], [], [], max(0.0, next_ping - time.monotonic()))
        while d.pending_events():
            if gone:
                break
            e = d.next_event()
            if e.type != X.ClientMessage or e.client_type != protocols:
                continue
            data = e.data[1]
            if data[0] != ping or data[1] not in sent:
                continue
            t0, wall = sent.pop(data[1])
            late = time.monotonic() - t0
            if late > args.slow:
                out.write("%.3f\tslow\t%.3f\tsent at %.3f\n" % (time.time(), late, wall))
            for k in [k for k in sent if k < data[1]]:
                sent.pop(k)
        if gone:
            out.write("%.3f\twindow gone\n" % time.time())
            return


if __name__ == "__main__":
    main()
