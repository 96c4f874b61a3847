#!/usr/bin/env python3
"""Where the frames bench_ten_gige's full rate lost fell: the grab thread's long waits for a core
and its long turns on one, with what ran on the cores meanwhile.

Record the scheduler on the bench's cores beside the run, its clock the bench's own:

    perf sched record -k CLOCK_MONOTONIC -C 4-7 -o sched.data -- sleep 45 &
    taskset -c 4-7 ... bench_ten_gige fullrate 20 > fullrate.txt
    bench/tengige/grab_waits.py sched.data fullrate.txt [least ms, default 0.5]

For each of the bench's looks with frames lost it prints the grab thread's episodes there: a
wait for a core of at least the least ms after the camera's thread woke it (the core it then ran
on and what ran there meanwhile), or a turn on a core that long without sleeping (a frame costs
it about 0.25 ms: longer is a core it had and did not get to use), and what ran on every core
("swapper/N" is core N idle). Times are seconds from the bench's watch start, as it prints them.
"""
import bisect
import collections
import re
import subprocess
import sys

LINE = re.compile(r'^\s*(\S.*?)\s+(\d+)\s+\[(\d+)\]\s+([\d.]+):\s+(\S+):\s+(.*)$')
SWITCH = re.compile(r'prev_comm=(.*?) prev_pid=(\d+) .*?==> next_comm=(.*?) next_pid=(\d+)')
WAKING = re.compile(r'comm=(.*?) pid=(\d+)')
LOOK = re.compile(r'^\s+([\d.]+)-([\d.]+) s: (\d+) lost')


def events(data):
    text = subprocess.run(['perf', 'script', '-i', data, '-F', 'comm,tid,cpu,time,event,trace'],
                          capture_output=True, text=True, errors='replace').stdout
    for line in text.splitlines():
        m = LINE.match(line)
        if m:
            comm, tid, cpu, t, name, rest = m.groups()
            yield float(t), int(cpu), name, comm, int(tid), rest


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    least = float(sys.argv[3]) / 1000 if len(sys.argv) > 3 else 0.0005
    evs = sorted(events(sys.argv[1]), key=lambda e: e[0])
    t0 = next((e[0] for e in evs if e[3] == 'bench-watch'), None)
    grab = next((e[4] for e in evs if e[3] == 'dorv-grab'), None)
    if t0 is None or grab is None:
        sys.exit('no bench-watch or dorv-grab thread in the record')

    running = {}      # core -> (comm, since)
    turns = []        # (core, comm, start, end)
    on, on_core = [], {}
    off = []
    woken = []        # (time, waker)
    for t, cpu, name, comm, tid, rest in evs:
        if name == 'sched:sched_switch':
            m = SWITCH.search(rest)
            if not m:
                continue
            prev_pid, next_comm, next_pid = int(m.group(2)), m.group(3), int(m.group(4))
            if cpu in running:
                turns.append((cpu, running[cpu][0], running[cpu][1], t))
            running[cpu] = (next_comm, t)
            if next_pid == grab:
                on.append(t)
                on_core[t] = cpu
            if prev_pid == grab:
                off.append(t)
        elif name == 'sched:sched_waking':
            m = WAKING.search(rest)
            if m and int(m.group(2)) == grab:
                woken.append((t, comm))

    def used(a, b, core=None):
        ms = collections.Counter()
        for c, comm, s, e in turns:
            if e > a and s < b and (core is None or c == core):
                ms[comm if core is not None or not comm.startswith('swapper') else 'idle core %d' % c] += \
                    (min(e, b) - max(s, a)) * 1000
        return ', '.join('%s %.2f' % kv for kv in ms.most_common(6))

    episodes = []
    for t, waker in woken:
        i = bisect.bisect_left(on, t)
        if i < len(on) and on[i] - t >= least:
            core = on_core[on[i]]
            episodes.append((t, 'waited %.2f ms for a core after %s woke it; on core %d meanwhile: %s' %
                             ((on[i] - t) * 1000, waker, core, used(t, on[i], core)), on[i]))
    for t in on:
        j = bisect.bisect_right(off, t)
        if j < len(off) and off[j] - t >= least:
            episodes.append((t, 'on a core %.2f ms without sleeping' % ((off[j] - t) * 1000), off[j]))
    episodes.sort()

    for line in open(sys.argv[2], errors='replace'):
        m = LOOK.match(line)
        if not m:
            continue
        a, b = float(m.group(1)), float(m.group(2))
        print('%s-%s s: %s lost' % m.groups())
        # An episode that began a few frame periods before the look's start still counts: the
        # watch's start is known to a millisecond or so, and a frame is lost two periods after
        # the grab thread was held up.
        for t, what, end in episodes:
            if a - 0.015 <= t - t0 <= b + 0.002:
                print('  %.3f s: grab %s; every core: %s' % (t - t0, what, used(t, end)))


if __name__ == '__main__':
    main()
