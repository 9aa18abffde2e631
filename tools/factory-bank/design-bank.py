#!/usr/bin/env python3
"""Writes the recipe-built part of the factory bank: resources/factory/*-families.bank.

Each family below is a musical recipe (a bass voice, a pad voice, a sequencer groove ...) and each
sound a deliberate variation of it, named for what it is. The output is the bank's ordinary
readable source; the build turns it into the embedded bank like the hand-written files.

    python3 tools/factory-bank/design-bank.py        # rewrite the *-families.bank files
    python3 tools/factory-bank/level-bank.py         # then level every preset by rendering

A preset keeps the volume the levelling gave it when it is written again; level after any change.

Values are normalised parameter values (see resources/factory/README.md). Quick reference for the
mappings used here: dcorange 0, 1/3, 2/3, 1 = 16', 8', 4', 2'; suboscmode 0, 0.5, 1 = two octaves
down at 50 % width, two octaves down, one octave down; dcopwmmode 0, 0.5, 1 = envelope, manual,
LFO; portamentomode 0, 0.5, 1 = auto, off, on; lfowaveform 0, 1/3, 2/3, 1 = triangle, rectangle,
random, noise; arpmode k/6 for mode k (0 up, 1 up-down, 2 up-down with repeats, 3 down, 4 latest
first, 5 random, 6 as played); arpseqtempo i/11 picks the i-th sync division (0 = 1/8, 2/11 = 1/8T,
3/11 = 1/16, 5/11 = 1/16T, 6/11 = 1/32). Envelope times grow with the cube of the value (attack
0.3 is about a quarter second, decay 0.3 about half a second, release 0.3 a third of a second);
filter cutoff moves about an octave and a half per 0.1; the LFO runs from 0.02 Hz (0) through
about 1.9 Hz (0.3) and 4.7 Hz (0.5) to 30 Hz (1).
"""

import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FACTORY = os.path.join(ROOT, "resources", "factory")

# Parameter order of the documents, so every preset lists its values in one familiar order.
ORDER = [line.split()[0] for line in open(os.path.join(FACTORY, "parameters.txt"))
         if line.strip() and not line.startswith("#")]
MPE_KEYS = ["crossfade1", "crossfade2", "rise", "fall", "pressureScale", "bipolarTimbre"]


def fmt(value):
    if isinstance(value, str):
        return value
    text = ("%.4f" % value).rstrip("0").rstrip(".")
    return text if text else "0"


class Bank:
    def __init__(self, filename, heading):
        self.filename, self.heading, self.presets = filename, heading, []

    def add(self, path, tags, description, voice, steps=None, **changes):
        params = dict(voice)
        params.update(changes)
        for key in params:
            if key not in ORDER and key not in MPE_KEYS:
                sys.exit("%s: unknown parameter %s" % (path, key))
        self.presets.append((path, tags, description, params, steps))

    def levels(self):
        """The volume lines level-bank.py wrote last time, so a redesign keeps the levelled presets."""
        levels, path = {}, None
        target = os.path.join(FACTORY, self.filename)
        for line in open(target) if os.path.exists(target) else []:
            if line.startswith("["):
                path = line.strip()[1:-1]
            elif line.startswith("volume") and path:
                levels[path] = line.split("=")[1].strip()
        return levels

    def write(self):
        levels = self.levels()
        out = ["# " + line if line else "#" for line in self.heading.strip().split("\n")]
        out.append("# Written by tools/factory-bank/design-bank.py from its recipes; levelled by")
        out.append("# tools/factory-bank/level-bank.py (the volume lines). Edit the recipes, not this file.")
        for path, tags, description, params, steps in self.presets:
            out += ["", "[%s]" % path, "tags = " + tags, "description = " + description]
            if path in levels and "volume" not in params:
                out.append("volume = " + levels[path])
            for key in ORDER + MPE_KEYS:
                if key in params:
                    out.append("%s = %s" % (key, fmt(params[key])))
            if steps:
                out.append("steps = " + steps)
        with open(os.path.join(FACTORY, self.filename), "w") as f:
            f.write("\n".join(out) + "\n")
        return len(self.presets)


def voice(**kw):
    return kw


# ---------------------------------------------------------------------------------------------
# Shared voices. Every recipe starts from one of these and changes what makes its sound.

MONO_SAW = voice(dcorange=0, sawvolume=1, suboscvolume=0.6, suboscmode=1, filtercutoff=0.62,
                 filterresonance=0.2, filterenvelopevalue=0.45, filterkeyboardvalue=0.5, vcamode=1,
                 adsrdecay=0.3, adsrsustain=0.4, adsrrelease=0.1)
MONO_PULSE = voice(dcorange=0, pulsevolume=1, sawvolume=0, suboscvolume=0.5, suboscmode=1, dcopwmmode=0.5,
                   dcopwmvalue=0.3, filtercutoff=0.62, filterresonance=0.2, filterenvelopevalue=0.45,
                   filterkeyboardvalue=0.5, vcamode=1, adsrdecay=0.3, adsrsustain=0.4, adsrrelease=0.1)
LEAD = voice(dcorange=1/3, sawvolume=1, suboscvolume=0.3, suboscmode=1, filtercutoff=0.76, filterresonance=0.25,
             filterenvelopevalue=0.3, vcamode=1, adsrattack=0.02, adsrdecay=0.4, adsrsustain=0.75,
             adsrrelease=0.18, portamentomode=0, portamentointensity=0.25)
POLY = voice(polymode=1, dcorange=1/3, sawvolume=1, suboscvolume=0.3, suboscmode=1, filtercutoff=0.72,
             filterresonance=0.1, filterenvelopevalue=0.2, vcamode=1, adsrattack=0.3, adsrdecay=0.5,
             adsrsustain=0.8, adsrrelease=0.45)
KEYS = voice(polymode=1, dcorange=1/3, sawvolume=0.5, pulsevolume=0.6, suboscvolume=0.2, suboscmode=1,
             dcopwmmode=0.5, dcopwmvalue=0.3, filtercutoff=0.66, filterresonance=0.15, filterenvelopevalue=0.45,
             vcamode=1, adsrdecay=0.4, adsrsustain=0.1, adsrrelease=0.25, controlvelocityvolume=0.4)
SEQ = voice(seqenabled=1, arpseqtempo=3/11, dcorange=1/3, sawvolume=1, suboscvolume=0.4, suboscmode=1,
            filtercutoff=0.64, filterresonance=0.35, filterenvelopevalue=0.45, vcamode=1, adsrdecay=0.28,
            adsrsustain=0.15, adsrrelease=0.08)
ARP = voice(arpenabled=1, arpmode=0, arpseqtempo=3/11, dcorange=1/3, sawvolume=0.6, pulsevolume=0.6,
            suboscvolume=0, dcopwmmode=0.5, dcopwmvalue=0.3, filtercutoff=0.72, filterresonance=0.3,
            filterenvelopevalue=0.35, vcamode=1, adsrdecay=0.3, adsrsustain=0.1, adsrrelease=0.12)
NOISE = voice(sawvolume=0, suboscvolume=0, noisevolume=1, whitenoiseenabled=1, filterkeyboardvalue=0, vcamode=1,
              adsrsustain=0, adsrrelease=0.08)
MPE = voice(mpeEnabled=1, controlvelocityvolume=0.55, controlbenderfilter=0.25, controlbenderdco=1 / 6,
            vcamode=1)


# ---------------------------------------------------------------------------------------------
def basses():
    b = Bank("15-basses-families.bank", """
Basses from three recipes: plucked synth basses (the filter envelope snaps shut), held basses whose
body comes from the sub oscillator, and character basses (drive, filter FM, LFO movement, glide).
All mono, 16' or 8', the amplifier following its envelope.""")
    # Plucked: how fast the filter closes and how much of the note stays is the whole character.
    b.add("Basses/Plucked/Eighties Pluck", "Bass Pluck Saw", "Saw and pulse with a quick filter snap and short tail",
          MONO_SAW, pulsevolume=0.5, filterenvelopevalue=0.6, adsrdecay=0.22, adsrsustain=0.15)
    b.add("Basses/Plucked/Square Pluck", "Bass Pluck Square", "Hollow square that closes to a thud within a beat",
          MONO_PULSE, dcopwmvalue=0.05, filtercutoff=0.58, filterenvelopevalue=0.65, adsrdecay=0.18, adsrsustain=0)
    b.add("Basses/Plucked/Slap", "Bass Pluck Funky Velocity", "Very short bright attack that answers velocity",
          MONO_SAW, dcorange=1/3, filtercutoff=0.56, filterresonance=0.35, filterenvelopevalue=0.5,
          controlvelocityenvelope=0.8, adsrdecay=0.12, adsrsustain=0.3, adsrrelease=0.05)
    b.add("Basses/Plucked/Staccato", "Bass Pluck Short", "Clipped notes that stop dead: for busy lines",
          MONO_PULSE, dcopwmvalue=0.5, filtercutoff=0.66, adsrdecay=0.1, adsrsustain=0, adsrrelease=0.02)
    b.add("Basses/Plucked/Rubber Band", "Bass Pluck Resonant", "Ringing resonance on a fast decay, a bouncy pop",
          MONO_SAW, dcorange=1/3, filtercutoff=0.54, filterresonance=0.75, filterenvelopevalue=0.55, adsrdecay=0.2,
          adsrsustain=0.05)
    b.add("Basses/Plucked/Wooden", "Bass Pluck Soft Acoustic", "Soft sub-heavy pluck like a muted upright",
          MONO_SAW, sawvolume=0.4, suboscvolume=1, filtercutoff=0.5, filterenvelopevalue=0.5, adsrdecay=0.25,
          adsrsustain=0, adsrrelease=0.12)
    b.add("Basses/Plucked/Bright Pick", "Bass Pluck Bright", "Open filter, plectrum-like edge and a long decay",
          MONO_SAW, filtercutoff=0.72, filterenvelopevalue=0.4, adsrdecay=0.4, adsrsustain=0.1)
    b.add("Basses/Plucked/Twelve Decibel Pluck", "Bass Pluck 12dB", "The gentler two-pole filter: buzzy and open",
          MONO_SAW, filter12db=1, filtercutoff=0.5, filterenvelopevalue=0.5, adsrdecay=0.26, adsrsustain=0.2)

    # Held: the note keeps its body; sustain level and filter position set the weight.
    b.add("Basses/Held/Warm Ladder", "Bass Warm Round", "A full saw held through a warm, slightly resonant filter",
          MONO_SAW, filtercutoff=0.6, filterresonance=0.3, filterenvelopevalue=0.45, adsrdecay=0.5,
          adsrsustain=0.6)
    b.add("Basses/Held/Dub Sub", "Bass Sub Dub Deep", "Sub oscillator alone, low and soft with a long release",
          MONO_SAW, sawvolume=0, suboscvolume=1, suboscmode=0.5, filtercutoff=0.5, filterenvelopevalue=0.1,
          adsrsustain=1, adsrrelease=0.32)
    b.add("Basses/Held/Gated Sub", "Bass Sub Organ", "Organ-style gate: full level while the key is down",
          MONO_SAW, vcamode=0, sawvolume=0.2, suboscvolume=1, filtercutoff=0.55, filterenvelopevalue=0)
    b.add("Basses/Held/Club Sub", "Bass Sub Club", "The stepped two-octave sub wave, felt more than heard",
          MONO_SAW, sawvolume=0.3, suboscvolume=1, suboscmode=0, filtercutoff=0.56, adsrsustain=0.9,
          adsrrelease=0.06)
    b.add("Basses/Held/Swell Bass", "Bass Swell Slow", "Fades in over a quarter second: for long notes",
          MONO_SAW, adsrattack=0.3, adsrsustain=0.9, adsrrelease=0.2, filterenvelopevalue=0.2)
    b.add("Basses/Held/Bright Saw", "Bass Bright Saw", "Open saw that cuts through a dense mix",
          MONO_SAW, dcorange=1/3, filtercutoff=0.78, filterenvelopevalue=0.3, adsrsustain=0.7)
    b.add("Basses/Held/Hollow Pulse", "Bass Pulse Narrow", "Narrow pulse, nasal and thin, sits above a kick",
          MONO_PULSE, dcopwmvalue=0.85, filtercutoff=0.7, adsrsustain=0.7)
    b.add("Basses/Held/Vibrato Bass", "Bass Vibrato Fretless", "Singing bass with a slow vibrato, fretless style",
          MONO_SAW, dcorange=1/3, lforate=0.3, dcolfovalue=0.14, filtercutoff=0.64, adsrattack=0.05,
          adsrsustain=0.85, adsrrelease=0.2)

    # Character: something moves or bites.
    b.add("Basses/Character/Overdrive", "Bass Drive", "Saw bass pushed into the distortion for grit",
          MONO_SAW, distortionamount=0.12, filtercutoff=0.6, adsrsustain=0.6)
    b.add("Basses/Character/Fuzz", "Bass Fuzz Distorted", "Square wave clipped hard: a fuzz pedal bass",
          MONO_PULSE, distortionamount=0.8, filtercutoff=0.56, filterenvelopevalue=0.3, adsrsustain=0.7)
    b.add("Basses/Character/Growl", "Bass FM Growl", "The saw modulating the filter: a snarling growl",
          MONO_SAW, fmsaw=1, fmintensity=0.7, filtercutoff=0.52, filterresonance=0.45, filterenvelopevalue=0.6,
          adsrdecay=0.45, adsrsustain=0.35)
    b.add("Basses/Character/Sub FM Grind", "Bass FM Dark", "Sub oscillator frequency-modulating the filter",
          MONO_SAW, fmsubosc=1, fmintensity=0.75, filtercutoff=0.48, filterresonance=0.3, adsrattack=0.08,
          adsrdecay=0.6, adsrsustain=0.8, filterenvelopevalue=0.2)
    b.add("Basses/Character/Noise Growl", "Bass FM Noise Rough", "Noise roughening the filter, a torn edge",
          MONO_PULSE, fmnoise=1, fmintensity=0.6, filtercutoff=0.58, adsrsustain=0.6)
    b.add("Basses/Character/Wah Bass", "Bass LFO Wah Funky", "Filter swept by the LFO at a lazy wah speed",
          MONO_SAW, dcorange=1/3, filtermodulationvalue=0.55, lforate=0.32, filtercutoff=0.56,
          filterresonance=0.55, adsrsustain=0.8)
    b.add("Basses/Character/Dubstep Wobble", "Bass LFO Wobble Synced", "Synced eighth-note wobble on a resonant filter",
          MONO_SAW, lfosync=1, lforate=26/31, filtermodulationvalue=0.75, filtercutoff=0.5, filterresonance=0.6,
          adsrsustain=1, filterenvelopevalue=0.1)
    b.add("Basses/Character/Random Filter", "Bass LFO Random", "Filter jumping to random places several times a second",
          MONO_SAW, lfowaveform=2/3, lforate=0.45, filtermodulationvalue=0.8, filtercutoff=0.52,
          filterresonance=0.65, adsrsustain=0.8)
    b.add("Basses/Character/PWM Sweep", "Bass PWM Motion", "Pulse width swept by the LFO: a moving, chorused bass",
          MONO_PULSE, dcopwmmode=1, dcopwmvalue=0.9, lforate=0.28, filtercutoff=0.66, adsrsustain=0.8)
    b.add("Basses/Character/Envelope PWM", "Bass PWM Envelope", "The pulse narrows as the envelope falls",
          MONO_PULSE, dcopwmmode=0, dcopwmvalue=1, filterenvelopevalue=0.5, adsrdecay=0.45, adsrsustain=0.1)
    b.add("Basses/Character/Portamento Line", "Bass Glide Linear", "Every note glides at a constant speed",
          MONO_SAW, portamentomode=1, portamentolinear=1, portamentointensity=0.55, adsrsustain=0.7)
    b.add("Basses/Character/Reso Sweep", "Bass Resonant Sweep", "Resonant filter that sweeps down slowly on each note",
          MONO_SAW, filtercutoff=0.46, filterresonance=0.8, filterenvelopevalue=0.8, adsrdecay=0.5, adsrsustain=0.2,
          filtervolumecorrection=1)
    b.add("Basses/Character/Noise Thump", "Bass Noise Percussive", "A click of noise in front of a round sub",
          MONO_SAW, sawvolume=0.3, noisevolume=0.6, suboscvolume=1, filtercutoff=0.6, filterenvelopevalue=0.6,
          adsrdecay=0.15, adsrsustain=0.5)
    b.add("Basses/Character/Gritty Square", "Bass Square Drive", "Square bass just into the clipper, warm grit",
          MONO_PULSE, dcopwmvalue=0, distortionamount=0.05, filtercutoff=0.64, adsrsustain=0.5)

    # Acid: resonant, accent-driven, squelchy.
    b.add("Basses/Acid/Squelch", "Bass Acid Resonant", "Resonance near self-oscillation and a deep envelope",
          MONO_SAW, dcorange=1/3, suboscvolume=0, filtercutoff=0.5, filterresonance=0.9, filterenvelopevalue=0.85,
          adsrdecay=0.2, adsrsustain=0.05, adsrrelease=0.05)
    b.add("Basses/Acid/Acid Glide", "Bass Acid Glide", "Acid square that slides between legato notes",
          MONO_PULSE, dcorange=1/3, dcopwmvalue=0, suboscvolume=0, filtercutoff=0.52, filterresonance=0.8,
          filterenvelopevalue=0.7, adsrdecay=0.28, adsrsustain=0.1, portamentomode=0, portamentointensity=0.35)
    b.add("Basses/Acid/Screaming Acid", "Bass Acid Distorted", "Acid line through heavy distortion",
          MONO_SAW, dcorange=1/3, suboscvolume=0, filtercutoff=0.5, filterresonance=0.85, filterenvelopevalue=0.75,
          adsrdecay=0.3, adsrsustain=0.15, distortionamount=0.5)
    b.add("Basses/Acid/Soft Acid", "Bass Acid Mellow", "Gentle acid: two-pole filter, short squelch",
          MONO_SAW, dcorange=1/3, suboscvolume=0.3, filter12db=1, filtercutoff=0.45, filterresonance=0.7,
          filterenvelopevalue=0.6, adsrdecay=0.22, adsrsustain=0.2)
    return b


def leads():
    b = Bank("25-leads-families.bank", """
Leads: mono solo voices that glide between legato notes, a few poly leads, and leads that lean on
one effect (drive, filter FM, vibrato, the LFO). Mostly 8' with the filter open.""")
    b.add("Leads/Mono/Soft Saw Solo", "Lead Saw Soft", "Rounded saw lead with a slow vibrato", LEAD,
          filtercutoff=0.68, lforate=0.35, dcolfovalue=0.12)
    b.add("Leads/Mono/Hard Saw Solo", "Lead Saw Bright", "Bright saw with a snappy filter accent", LEAD,
          filtercutoff=0.82, filterenvelopevalue=0.45, adsrdecay=0.25, adsrsustain=0.6)
    b.add("Leads/Mono/Thin Pulse Solo", "Lead Pulse Thin", "Narrow nasal pulse, reedy", LEAD, pulsevolume=1,
          sawvolume=0, dcopwmmode=0.5, dcopwmvalue=0.8, filtercutoff=0.8)
    b.add("Leads/Mono/Two Foot Whistle", "Lead High Whistle", "Very high, pure and soft", LEAD, dcorange=1,
          sawvolume=0.3, pulsevolume=0.7, dcopwmmode=0.5, dcopwmvalue=0, suboscvolume=0, filtercutoff=0.6)
    b.add("Leads/Mono/Four Foot Lead", "Lead Bright High", "Saw an octave up, cutting", LEAD, dcorange=2/3,
          filtercutoff=0.7, filterresonance=0.4)
    b.add("Leads/Mono/Long Glide", "Lead Glide Slow", "Slow exponential portamento on every note", LEAD,
          portamentomode=1, portamentointensity=0.6, adsrsustain=0.9)
    b.add("Leads/Mono/Linear Glide", "Lead Glide Linear", "Constant-speed glide, a slide guitar feel", LEAD,
          portamentomode=1, portamentolinear=1, portamentointensity=0.45)
    b.add("Leads/Mono/Swell Solo", "Lead Slow Attack", "A lead that swells in like a bowed note", LEAD,
          adsrattack=0.35, adsrsustain=1, adsrrelease=0.3, lforate=0.3, dcolfovalue=0.1)
    b.add("Leads/Mono/Resonant Solo", "Lead Resonant Vocal", "High resonance gives a vowel-like tone", LEAD,
          filtercutoff=0.62, filterresonance=0.75, filterenvelopevalue=0.3, filtervolumecorrection=1)
    b.add("Leads/Mono/Plucked Lead", "Lead Pluck", "Short decaying lead for fast riffs", LEAD, adsrdecay=0.26,
          adsrsustain=0.05, filterenvelopevalue=0.55, filtercutoff=0.64)
    b.add("Leads/Mono/Sub Lead", "Lead Fat Sub", "Saw with the sub an octave down, thick", LEAD, suboscvolume=1,
          filtercutoff=0.72)
    b.add("Leads/Mono/Square Flute", "Lead Flute Breath", "Square and breath noise, flute-like", LEAD,
          sawvolume=0, pulsevolume=0.8, dcopwmmode=0.5, dcopwmvalue=0, noisevolume=0.25, suboscvolume=0,
          filtercutoff=0.64, adsrattack=0.12, lforate=0.4, dcolfovalue=0.08)
    b.add("Leads/Mono/Gate Lead", "Lead Organ Gate", "No envelope: the note is on while the key is", LEAD,
          vcamode=0, filterenvelopevalue=0, filtercutoff=0.7)
    b.add("Leads/Mono/Trill Lead", "Lead LFO Trill", "Rectangle LFO on pitch: a fast two-note trill", LEAD,
          lfowaveform=1/3, lforate=0.55, dcolfovalue=0.35, dcolfovaluesnap=1)

    b.add("Leads/Character/Distorted Lead", "Lead Drive Rock", "Saw lead through the distortion, rock guitar style",
          LEAD, distortionamount=0.35, filtercutoff=0.66)
    b.add("Leads/Character/Fuzz Square", "Lead Fuzz", "Square driven into full clipping", LEAD, pulsevolume=1,
          sawvolume=0, dcopwmmode=0.5, dcopwmvalue=0.2, distortionamount=1, filtercutoff=0.6)
    b.add("Leads/Character/FM Snarl", "Lead FM Aggressive", "Pulse-driven filter FM, a snarling tone", LEAD,
          pulsevolume=0.6, fmpulse=1, fmintensity=0.6, filtercutoff=0.6, filterresonance=0.4)
    b.add("Leads/Character/Saw FM Lead", "Lead FM Metallic", "The saw sweeping the filter at audio rate, high and plucked",
          LEAD, dcorange=2/3, fmsaw=1, fmintensity=0.8, filtercutoff=0.56, filterenvelopevalue=0.5, adsrdecay=0.3,
          adsrsustain=0.4)
    b.add("Leads/Character/Wah Lead", "Lead LFO Wah", "Filter swept by the LFO under a held note", LEAD,
          filtermodulationvalue=0.6, lforate=0.45, filtercutoff=0.64, filterresonance=0.55)
    b.add("Leads/Character/Sample Hold Lead", "Lead Random Filter", "Filter stepping randomly, robotic", LEAD,
          lfowaveform=2/3, lforate=0.62, filtermodulationvalue=0.65, filtercutoff=0.64, filterresonance=0.5)
    b.add("Leads/Character/PWM Solo", "Lead PWM Chorus", "Pulse width moved by the LFO, wide and alive", LEAD,
          sawvolume=0, pulsevolume=1, dcopwmmode=1, dcopwmvalue=0.8, lforate=0.4)
    b.add("Leads/Character/Noisy Lead", "Lead Noise Breathy", "Half noise, half tone: breathy and airy", LEAD,
          noisevolume=0.8, sawvolume=0.5, filtercutoff=0.66, filterresonance=0.5, adsrattack=0.08)
    b.add("Leads/Character/Wide Vibrato", "Lead Vibrato Deep", "Deep vibrato that comes from the LFO", LEAD,
          lforate=0.42, dcolfovalue=0.25, adsrsustain=0.9)
    b.add("Leads/Character/Bender Lead", "Lead Bend Expressive", "Two semitones on the bender, filter follows it",
          LEAD, controlbenderdco=2/12, controlbenderfilter=0.3, controlvelocityvolume=0.5, sawvolume=0.4,
          pulsevolume=0.8, dcopwmmode=0.5, dcopwmvalue=0.6, adsrattack=0.06)

    b.add("Leads/Poly/Poly Saw Lead", "Lead Poly Saw", "Six voices of bright saw for chordal lines", POLY,
          filtercutoff=0.78, adsrattack=0.02, adsrsustain=0.7, adsrrelease=0.2, filterenvelopevalue=0.3)
    b.add("Leads/Poly/Poly Square Lead", "Lead Poly Square", "Square poly lead, hollow and clear", POLY,
          sawvolume=0, pulsevolume=1, dcopwmmode=0.5, dcopwmvalue=0.05, filtercutoff=0.74, adsrattack=0.01,
          adsrsustain=0.8, adsrrelease=0.15)
    b.add("Leads/Poly/Poly Pluck Lead", "Lead Poly Pluck", "Bright plucked lead for harmonised riffs", POLY,
          filtercutoff=0.66, filterenvelopevalue=0.55, adsrattack=0, adsrdecay=0.3, adsrsustain=0.1,
          adsrrelease=0.2)
    b.add("Leads/Poly/Poly Vibrato Lead", "Lead Poly Vibrato", "Soft poly lead with delayed-feel vibrato", POLY,
          adsrattack=0.12, lforate=0.38, dcolfovalue=0.1, filtercutoff=0.7, adsrrelease=0.3)
    b.add("Leads/Poly/Poly Resonant Lead", "Lead Poly Resonant", "Ringing resonant poly lead", POLY,
          filtercutoff=0.64, filterresonance=0.7, filterenvelopevalue=0.4, adsrattack=0.02, adsrdecay=0.35,
          adsrsustain=0.5, adsrrelease=0.25)
    b.add("Leads/Poly/Poly Drive Lead", "Lead Poly Drive", "Poly saw chords through the distortion", POLY,
          distortionamount=0.25, filtercutoff=0.66, adsrattack=0.01, adsrsustain=0.8, adsrrelease=0.2)
    return b


def sequences():
    b = Bank("35-sequences-families.bank", """
Sequences: the step sequencer plays its pattern on the held key, in sixteenths at the host's tempo
unless said otherwise. The patterns use offsets, rests (r), slides (s), envelope slides (g),
accents (v) and note lengths (l); each line names the groove it is.""")
    bass = dict(SEQ, dcorange=0, suboscvolume=0.7)
    b.add("Sequences/Basslines/Rolling Eighths", "Sequence Bass Rolling", "Root pumping in short notes with a fifth at the end",
          bass, steps="0l0.5 0l0.5 0l0.5 0l0.5 0l0.5 0l0.5 7l0.5 5l0.5")
    b.add("Sequences/Basslines/Disco Octaves", "Sequence Bass Disco", "Octave leaps on the offbeat, disco style",
          bass, filtercutoff=0.68, steps="0v0.9 12v0.5 0v0.9 12v0.5 3 15v0.5 5 17v0.5")
    b.add("Sequences/Basslines/Minor Pedal", "Sequence Bass Minor Pedal", "A pedal note with minor-key passing notes",
          bass, steps="0 0 3 0 0 7 0 10 0 0 3 0 12 10 7 3")
    b.add("Sequences/Basslines/Dub Step Line", "Sequence Bass Dub Sparse", "Sparse dub bass with long rests",
          dict(bass, sawvolume=0.4, suboscvolume=1, filtercutoff=0.52, adsrsustain=0.6, adsrrelease=0.2),
          steps="0l2 r r r r r 7l0.5 5l0.5 0l2 r r r -2 r 0 r")
    b.add("Sequences/Basslines/Acid Slide Line", "Sequence Bass Acid Slide", "Acid line where most steps slide into the next",
          dict(bass, dcorange=1/3, suboscvolume=0, filtercutoff=0.5, filterresonance=0.85, filterenvelopevalue=0.75,
               controlvelocityenvelope=0.7, portamentomode=0, portamentointensity=0.25),
          steps="0s 12 0v1 3s 5 r 0s 12v1 10s 0 7v1 r 0s 3 5v1 0")
    b.add("Sequences/Basslines/Accent Acid", "Sequence Bass Acid Accent", "Repeated root with accents moving the filter",
          dict(bass, dcorange=1/3, pulsevolume=1, sawvolume=0, suboscvolume=0, dcopwmvalue=0, filtercutoff=0.48,
               filterresonance=0.8, filterenvelopevalue=0.6, controlvelocityenvelope=0.9),
          steps="0v1 0v0.2 0v0.2 0v0.8 0v0.2 0v0.2 0v1 0v0.2 0v0.5 0v0.2 0v1 0v0.2 0v0.2 0v0.7 0v0.2 0v1")
    b.add("Sequences/Basslines/Funk Ghost Notes", "Sequence Bass Funk", "Funk line with quiet ghost notes between hits",
          dict(bass, dcorange=1/3, controlvelocityvolume=0.8, filtercutoff=0.6),
          steps="0v1 r 0v0.2 0v0.2 12v0.9 r 10v0.2 0v1 r 0v0.2 7v0.9 r 5v0.2 3v0.9 r 0v0.2")
    b.add("Sequences/Basslines/Triplet Sub", "Sequence Bass Triplet Sub", "Eighth triplets of round sub notes",
          dict(bass, arpseqtempo=2/11, sawvolume=0.3, suboscvolume=1, filtercutoff=0.55, adsrdecay=0.35),
          steps="0 0 12 0 0 10 0 0 7 0 3 5")
    b.add("Sequences/Basslines/Slow Glide Bass", "Sequence Bass Glide Slow", "Eighth notes that glide into each other",
          dict(bass, arpseqtempo=0, adsrsustain=0.8, portamentomode=0, portamentointensity=0.4),
          steps="0s 0 7s 5 3s 5 0s -2")
    b.add("Sequences/Basslines/Electro Stabs", "Sequence Bass Electro", "Syncopated square stabs with rests",
          dict(bass, pulsevolume=1, sawvolume=0, dcopwmmode=0.5, dcopwmvalue=0.2, adsrdecay=0.18, adsrsustain=0),
          steps="0 r r 0 r r 0 r 12 r 0 r 10 r 7 r")
    b.add("Sequences/Basslines/Driving Sixteenths", "Sequence Bass Driven", "Relentless sixteenths through the drive",
          dict(bass, distortionamount=0.15, adsrdecay=0.2, adsrsustain=0.1),
          steps="0 0 0 0 3 3 0 0 5 5 0 0 7 5 3 0")
    b.add("Sequences/Basslines/Shuffle Bass", "Sequence Bass Shuffle", "Shuffled bass with a swing feel",
          dict(bass, arpseqshuffle=0.75), steps="0 0 12 0 r 0 10 0 7 r 0 0 5 0 3 r")

    mel = dict(SEQ, dcorange=1/3, pulsevolume=0.4, filtercutoff=0.7)
    b.add("Sequences/Melodic/Minimal Pulse", "Sequence Melodic Minimal", "Two notes ticking in a minimal techno pattern",
          dict(mel, pulsevolume=1, sawvolume=0, dcopwmmode=0.5, dcopwmvalue=0.6, adsrdecay=0.15, adsrsustain=0),
          steps="0 r 12 r r 0 r 12 r r 0 r 12 0 r r")
    b.add("Sequences/Melodic/Major Arpeggio Line", "Sequence Melodic Major", "A bright major broken chord over two octaves",
          dict(mel, dcorange=2/3, filtercutoff=0.74), steps="0 4 7 12 16 12 7 4")
    b.add("Sequences/Melodic/Pentatonic Run", "Sequence Melodic Pentatonic", "Pentatonic run up and back down",
          mel, steps="0 2 4 7 9 12 14 16 19 16 14 12 9 7 4 2")
    b.add("Sequences/Melodic/Dorian Riff", "Sequence Melodic Dorian", "A dorian riff with accents and rests",
          dict(mel, controlvelocityenvelope=0.6), steps="0v1 r 3 5 r 7v1 9 r 10 r 9 7v1 r 5 3 r")
    b.add("Sequences/Melodic/Echo Steps", "Sequence Melodic Echo", "Each note followed by a quieter copy, like an echo",
          dict(mel, controlvelocityvolume=1, adsrdecay=0.2, adsrsustain=0),
          steps="0v1 0v0.4 r 7v1 7v0.4 r 12v1 12v0.4 r 10v1 10v0.4 r 7v1 7v0.4 r 3v0.4")
    b.add("Sequences/Melodic/Glide Arpeggio", "Sequence Melodic Glide", "A broken chord whose notes slide",
          dict(mel, portamentomode=0, portamentointensity=0.2, adsrsustain=0.7), steps="0s 7s 12s 15s 19 15s 12s 7")
    b.add("Sequences/Melodic/Legato Phrase", "Sequence Melodic Legato", "Envelope slides keep the phrase in one breath",
          dict(mel, arpseqtempo=0, adsrattack=0.1, adsrsustain=0.9, adsrrelease=0.2), steps="0 2g 3g 7g 5 3g 2g -2g")
    b.add("Sequences/Melodic/Thirty Second Burst", "Sequence Melodic Fast", "Thirty-second notes in a rapid burst",
          dict(mel, arpseqtempo=6/11, adsrdecay=0.12, adsrsustain=0, dcorange=2/3),
          steps="0 12 7 12 0 12 7 12 3 15 10 15 5 17 12 17")
    b.add("Sequences/Melodic/Triplet Bells", "Sequence Melodic Triplet Bell", "Bell tones in sixteenth triplets",
          dict(mel, arpseqtempo=5/11, dcorange=2/3, sawvolume=0.2, pulsevolume=1, dcopwmmode=0.5, dcopwmvalue=0.1,
               adsrdecay=0.3, adsrsustain=0, adsrrelease=0.3), steps="0 7 12 7 0 5 10 5 0 3 7 3")
    b.add("Sequences/Melodic/Long Pattern", "Sequence Melodic Long", "A 32-step pattern that develops over two bars",
          mel, steps="0 12 7 0 12 7 0 12 3 15 10 3 15 10 3 15 5 17 12 5 17 12 5 17 7 19 14 7 19 14 12 10")
    b.add("Sequences/Melodic/Odd Meter", "Sequence Melodic Seven", "A seven-step loop against the bar",
          dict(mel, filterresonance=0.5), steps="0 3 7 10 7 3 12")
    b.add("Sequences/Melodic/Staccato Chords", "Sequence Melodic Staccato", "Short notes at half length, gaps between",
          dict(mel, adsrsustain=0.8, adsrrelease=0.02), steps="0l0.3 7l0.3 12l0.3 r 0l0.3 7l0.3 15l0.3 r")

    gate = dict(SEQ, dcorange=1/3, suboscvolume=0.5, filtercutoff=0.74, filterenvelopevalue=0.2, adsrsustain=1,
                adsrrelease=0.02)
    b.add("Sequences/Gated/Quarter Gate", "Sequence Gate Slow", "A held note cut into quarter-note pulses",
          gate, steps="0l2 r r r")
    b.add("Sequences/Gated/Stutter Gate", "Sequence Gate Stutter", "Rapid stutter then a held note",
          dict(gate, arpseqtempo=6/11), steps="0l0.5 0l0.5 0l0.5 0l0.5 0l0.5 0l0.5 0l0.5 0l0.5 0 0 0 0 0 0 0 0")
    b.add("Sequences/Gated/Syncopated Gate", "Sequence Gate Syncopated", "Gate pattern with syncopated accents",
          dict(gate, controlvelocityvolume=1), steps="0v1 r 0v0.5 r r 0v1 r 0v0.5 0v1 r r 0v0.5 r 0v1 0v0.5 r")
    b.add("Sequences/Gated/Octave Gate", "Sequence Gate Octave", "Gated notes alternating between octaves",
          gate, steps="0l0.5 12l0.5 0l0.5 12l0.5 r 12l0.5 0l0.5 r")
    b.add("Sequences/Gated/Filter Step Gate", "Sequence Gate Filter", "Velocity steps open the filter on each pulse",
          dict(gate, filtercutoff=0.58, filterresonance=0.5, filterenvelopevalue=0, controlvelocityenvelope=1,
               adsrdecay=0.3, adsrsustain=0.4),
          steps="0v0.1 0v0.3 0v0.5 0v0.7 0v0.9 0v0.7 0v0.5 0v0.3")
    b.add("Sequences/Gated/Synced LFO Gate", "Sequence Gate LFO", "Gate plus a synced filter LFO restarted by each step",
          dict(gate, lfotrigger=1, lforate=29 / 31, lfosync=1, filtermodulationvalue=0.5, filtercutoff=0.62),
          steps="0 0 r 0 0 r 0 r")
    return b


def arpeggios():
    b = Bank("45-arpeggios-families.bank", """
Arpeggios: the arpeggiator plays the held chord in one of its seven orders. The step pattern lends
each arpeggio its velocities, rests, lengths and slides (the arpeggiator ignores the offsets).""")
    b.add("Arpeggios/Up Down/Soft Pluck Up", "Arpeggio Up Soft", "Soft plucked notes climbing the chord",
          ARP, filtercutoff=0.66, adsrdecay=0.25, adsrsustain=0)
    b.add("Arpeggios/Up Down/Saw Down", "Arpeggio Down Saw", "Saw arpeggio walking down the chord",
          ARP, arpmode=3/6, sawvolume=1, pulsevolume=0, filtercutoff=0.7, adsrdecay=0.35)
    b.add("Arpeggios/Up Down/Repeat Ends", "Arpeggio UpDown Repeat", "Up and down repeating the top and bottom notes",
          ARP, arpmode=2/6, dcorange=2/3, filtercutoff=0.74, adsrdecay=0.2, adsrsustain=0)
    b.add("Arpeggios/Up Down/Eighth Triplet Harp", "Arpeggio Triplet Harp", "Harp-like eighth-note triplets up and down",
          ARP, arpmode=1/6, arpseqtempo=2/11, dcorange=2/3, pulsevolume=1, sawvolume=0, dcopwmvalue=0.1,
          adsrdecay=0.4, adsrsustain=0, adsrrelease=0.35)
    b.add("Arpeggios/Up Down/Gated Saw Up", "Arpeggio Up Gate", "Held saw notes, a trance-style gated climb",
          ARP, sawvolume=1, pulsevolume=0, adsrsustain=1, adsrrelease=0.02, filtercutoff=0.8,
          filterenvelopevalue=0.1)
    b.add("Arpeggios/Up Down/Resonant Up", "Arpeggio Up Resonant", "Resonant filter pings on every note",
          ARP, filtercutoff=0.56, filterresonance=0.8, filterenvelopevalue=0.55, adsrdecay=0.22, adsrsustain=0.05)
    b.add("Arpeggios/Up Down/Low Down Arp", "Arpeggio Down Bass", "A bass-register arpeggio falling in eighths",
          ARP, arpmode=3/6, arpseqtempo=0, dcorange=0, suboscvolume=0.6, suboscmode=1, filtercutoff=0.62,
          adsrdecay=0.4, adsrsustain=0.2)
    b.add("Arpeggios/Up Down/Sixteenth Triplets", "Arpeggio Fast Triplet", "Fast sixteenth triplets, up and down",
          ARP, arpmode=1/6, arpseqtempo=5/11, adsrdecay=0.15, adsrsustain=0)

    b.add("Arpeggios/Order/Latest First", "Arpeggio Recent", "Plays the last pressed key first", ARP, arpmode=4/6,
          dcorange=2/3, adsrdecay=0.28, adsrsustain=0.2)
    b.add("Arpeggios/Order/As Played", "Arpeggio Played Order", "Keeps the order the keys were pressed in",
          ARP, arpmode=1, sawvolume=1, pulsevolume=0, filtercutoff=0.68, adsrdecay=0.45, adsrsustain=0.3)
    b.add("Arpeggios/Order/Random Bells", "Arpeggio Random Bell", "Random order, bell-like pulse tones", ARP,
          arpmode=5/6, dcorange=1, pulsevolume=1, sawvolume=0, dcopwmvalue=0.05, filtercutoff=0.62,
          adsrdecay=0.4, adsrsustain=0, adsrrelease=0.3)
    b.add("Arpeggios/Order/Random Bass", "Arpeggio Random Low", "Random order in the bass register", ARP,
          arpmode=5/6, dcorange=0, suboscvolume=0.5, filtercutoff=0.6, filterresonance=0.5, adsrdecay=0.2)

    b.add("Arpeggios/Rhythmic/Accented Arp", "Arpeggio Accent", "Every fourth note accented by velocity",
          ARP, controlvelocityvolume=0.9, controlvelocityenvelope=0.6,
          steps="0v1 0v0.3 0v0.3 0v0.3 0v1 0v0.3 0v0.3 0v0.3")
    b.add("Arpeggios/Rhythmic/Broken Rhythm", "Arpeggio Rests", "Rests in the pattern break the arpeggio up",
          ARP, sawvolume=1, pulsevolume=0, steps="0 0 r 0 r 0 0 r")
    b.add("Arpeggios/Rhythmic/Short And Long", "Arpeggio Lengths", "Alternating clipped and held notes",
          ARP, adsrsustain=0.9, adsrrelease=0.03, filterenvelopevalue=0.15, steps="0l0.25 0l0.25 0 0l0.25 0 0")
    b.add("Arpeggios/Rhythmic/Sliding Arp", "Arpeggio Slide", "Notes slide into each other on every other step",
          ARP, portamentomode=0, portamentointensity=0.3, adsrsustain=0.6, steps="0s 0 0s 0")
    b.add("Arpeggios/Rhythmic/Swing Arp", "Arpeggio Shuffle", "A swung arpeggio, heavy shuffle", ARP,
          arpseqshuffle=0.85, adsrdecay=0.25)
    b.add("Arpeggios/Rhythmic/Triplet Gallop", "Arpeggio Gallop", "Galloping rhythm from a three-step pattern",
          ARP, arpseqtempo=5/11, adsrdecay=0.2, adsrsustain=0, steps="0 0 r")
    b.add("Arpeggios/Rhythmic/Dotted Arp", "Arpeggio Dotted", "Dotted sixteenths for a lopsided pulse",
          ARP, arpseqtempo=1/11, dcorange=2/3, adsrdecay=0.3, adsrsustain=0.1)
    b.add("Arpeggios/Rhythmic/Velocity Wave", "Arpeggio Dynamics", "Velocity swells up and down across eight steps",
          ARP, controlvelocityvolume=1, steps="0v0.2 0v0.4 0v0.6 0v0.8 0v1 0v0.8 0v0.6 0v0.4")

    b.add("Arpeggios/Textures/LFO Filter Arp", "Arpeggio LFO Filter", "A slow LFO sweeps the filter under the arpeggio",
          ARP, filtermodulationvalue=0.6, lforate=0.2, filtercutoff=0.62, filterresonance=0.5)
    b.add("Arpeggios/Textures/Drive Arp", "Arpeggio Distorted", "Arpeggio through heavy distortion", ARP,
          distortionamount=0.6, filtercutoff=0.64)
    b.add("Arpeggios/Textures/FM Arp", "Arpeggio FM Metallic", "Filter FM from the pulse: a metallic arpeggio",
          ARP, fmpulse=1, fmintensity=0.9, filtercutoff=0.6, dcorange=2/3, adsrdecay=0.2, adsrsustain=0)
    b.add("Arpeggios/Textures/Noise Tick Arp", "Arpeggio Noise Percussive", "Noise ticks with a pitched core",
          ARP, noisevolume=0.7, whitenoiseenabled=1, adsrdecay=0.12, adsrsustain=0, filtercutoff=0.8)
    b.add("Arpeggios/Textures/PWM Arp", "Arpeggio PWM", "Pulse-width modulation gives each note a new colour",
          ARP, sawvolume=0, pulsevolume=1, dcopwmmode=1, dcopwmvalue=1, lforate=0.35, adsrdecay=0.4, adsrsustain=0.3)
    b.add("Arpeggios/Textures/Retriggered LFO Arp", "Arpeggio LFO Trigger", "Each step restarts a fast filter LFO",
          ARP, lfotrigger=1, lforate=0.6, filtermodulationvalue=0.5, filtercutoff=0.6, adsrsustain=0.5)
    return b


def pads():
    b = Bank("55-pads-families.bank", """
Pads: six poly voices with slow envelopes. The recipes differ by attack and release (how the pad
breathes), by the waveform (saw strings, pulse choirs, noise air) and by what moves (LFO on pitch,
filter or pulse width).""")
    b.add("Pads/Strings/Slow Strings", "Pad Strings Slow", "Saw strings with a long fade-in", POLY,
          adsrattack=0.5, adsrrelease=0.55)
    b.add("Pads/Strings/Chamber Strings", "Pad Strings Bright", "Brighter, quicker strings for parts", POLY,
          filtercutoff=0.78, adsrattack=0.18, adsrrelease=0.35, lforate=0.45, dcolfovalue=0.06)
    b.add("Pads/Strings/Low Strings", "Pad Strings Dark", "Strings an octave down, dark and wide", POLY,
          dcorange=0, filtercutoff=0.66, adsrattack=0.35, adsrrelease=0.5)
    b.add("Pads/Strings/High Strings", "Pad Strings High", "Strings an octave up, thin and airy", POLY,
          dcorange=2/3, suboscvolume=0, filtercutoff=0.7, adsrattack=0.4)
    b.add("Pads/Strings/Tremolo Strings", "Pad Strings Tremolo", "Rectangle LFO on the filter: a bowed tremolo",
          POLY, lfowaveform=1/3, lforate=0.5, filtermodulationvalue=0.45, adsrattack=0.2)
    b.add("Pads/Strings/Swelling Strings", "Pad Strings Swell", "The filter opens with the slow envelope", POLY,
          filtercutoff=0.6, filterenvelopevalue=0.5, adsrattack=0.45, adsrdecay=0.7, adsrsustain=0.9)

    choir = dict(POLY, sawvolume=0, pulsevolume=1, dcopwmmode=1, dcopwmvalue=0.7, lforate=0.3, filtercutoff=0.66)
    b.add("Pads/Choir/Ooh Choir", "Pad Choir Soft", "PWM voices behind a closed filter", choir)
    b.add("Pads/Choir/Aah Choir", "Pad Choir Open", "Brighter vowel with resonance", choir, filtercutoff=0.7,
          filterresonance=0.45, filtervolumecorrection=1)
    b.add("Pads/Choir/Breathy Choir", "Pad Choir Breath", "Choir with breath noise", choir, noisevolume=0.4,
          adsrattack=0.4)
    b.add("Pads/Choir/Low Choir", "Pad Choir Low", "Male choir register", choir, dcorange=0, filtercutoff=0.62)

    b.add("Pads/Motion/Slow Sweep", "Pad Sweep Filter", "Very slow triangle LFO opening and closing the filter",
          POLY, lforate=0.12, filtermodulationvalue=0.7, filtercutoff=0.6, filterresonance=0.45)
    b.add("Pads/Motion/Synced Pulse Pad", "Pad Rhythmic Synced", "Filter pulsing in eighth notes with the tempo",
          POLY, lfosync=1, lforate=26/31, filtermodulationvalue=0.6, filtercutoff=0.6, adsrattack=0.1)
    b.add("Pads/Motion/Stepping Pad", "Pad Random Steps", "Random LFO stepping the filter, a glitchy pad", POLY,
          lfowaveform=2/3, lforate=0.5, filtermodulationvalue=0.55, filtercutoff=0.64, filterresonance=0.4)
    b.add("Pads/Motion/Shimmering Noise", "Pad Noise LFO", "Noise LFO trembles the filter", POLY, lfowaveform=1,
          lforate=0.6, filtermodulationvalue=0.5, filtercutoff=0.66, adsrattack=0.35)
    b.add("Pads/Motion/Detuned Wobble", "Pad Pitch Drift", "Slow pitch wobble like a warped tape", POLY,
          lforate=0.18, dcolfovalue=0.16, adsrattack=0.25)
    b.add("Pads/Motion/PWM Strings", "Pad PWM Ensemble", "Saw plus LFO-swept pulse for an ensemble feel", POLY,
          pulsevolume=0.7, dcopwmmode=1, dcopwmvalue=0.9, lforate=0.25, adsrattack=0.3)
    b.add("Pads/Motion/Inverted Sweep", "Pad Sweep Inverted", "The filter LFO starts closing, upside down", POLY,
          lforate=0.3, filtermodulationvalue=0.75, filterresonance=0.4, lfoinverted=1, lfowaveform=0,
          filtercutoff=0.66)

    b.add("Pads/Atmosphere/Air Pad", "Pad Air Noise", "Filtered noise with a faint tone underneath", POLY,
          noisevolume=1, sawvolume=0.2, suboscvolume=0, filtercutoff=0.7, filterresonance=0.5, adsrattack=0.45)
    b.add("Pads/Atmosphere/Dark Drone", "Pad Drone Dark", "Sub-heavy low drone with a long release", POLY,
          dcorange=0, suboscvolume=1, sawvolume=0.5, filtercutoff=0.58, adsrattack=0.4, adsrrelease=0.7)
    b.add("Pads/Atmosphere/Frozen Glass", "Pad Glass Resonant", "High resonant shimmer", POLY, dcorange=2/3,
          filtercutoff=0.68, filterresonance=0.75, suboscvolume=0, adsrattack=0.25, lforate=0.5, dcolfovalue=0.05)
    b.add("Pads/Atmosphere/Distant Pad", "Pad Soft Distant", "Very soft and far away, two-pole filter", POLY,
          filter12db=1, filtercutoff=0.5, adsrattack=0.55, adsrrelease=0.6)
    b.add("Pads/Atmosphere/Dirty Pad", "Pad Distorted", "A pad through the distortion, gritty", POLY,
          distortionamount=0.2, filtercutoff=0.62, adsrattack=0.3)
    b.add("Pads/Atmosphere/Growling Pad", "Pad FM Dark", "Filter FM from the sub, a restless dark pad", POLY,
          fmsubosc=1, fmintensity=0.6, filtercutoff=0.56, adsrattack=0.35)
    b.add("Pads/Atmosphere/Bowed Metal", "Pad Metallic FM", "Saw FM on a resonant filter, bowed metal", POLY,
          fmsaw=1, fmintensity=0.5, filterresonance=0.6, filtercutoff=0.6, adsrattack=0.3, dcorange=2/3)
    b.add("Pads/Atmosphere/LFO Gated Pad", "Pad LFO Envelope", "The LFO opens and closes the envelopes rhythmically",
          POLY, adsrmode=0, lforate=0.4, adsrattack=0.05, adsrrelease=0.15)
    b.add("Pads/Atmosphere/Long Tail", "Pad Release Long", "Quick attack and a tail that outlasts the chord", POLY,
          adsrattack=0.06, adsrrelease=0.8, filtercutoff=0.68)
    return b


def keys():
    b = Bank("65-keys-families.bank", """
Keys: poly sounds that start at once. Pianos and plucks decay (the amplifier and the filter close
together), organs hold at full level while the key is down (gate VCA), mallets ring from the
resonant filter.""")
    b.add("Keys/Plucked/Soft Electric Piano", "Keys EP Soft", "Mellow electric piano with a soft bell on top",
          KEYS, filtercutoff=0.62, adsrdecay=0.55, adsrsustain=0.2, adsrrelease=0.3, lforate=0.45, dcolfovalue=0.04)
    b.add("Keys/Plucked/Bright Electric Piano", "Keys EP Bright", "Bright tine attack with velocity bite", KEYS,
          filtercutoff=0.7, filterenvelopevalue=0.55, controlvelocityenvelope=0.6, adsrdecay=0.45, adsrsustain=0.15)
    b.add("Keys/Plucked/Pluck Piano", "Keys Piano Pluck", "Piano-like hammer decay", KEYS, sawvolume=1,
          pulsevolume=0.2, filterenvelopevalue=0.6, adsrdecay=0.5, adsrsustain=0, adsrrelease=0.2)
    b.add("Keys/Plucked/Kalimba", "Keys Kalimba Mallet", "Thumb piano: short, high and woody", KEYS, dcorange=2/3,
          sawvolume=0, pulsevolume=1, dcopwmvalue=0, suboscvolume=0, filtercutoff=0.56, filterresonance=0.55,
          filterenvelopevalue=0.4, adsrdecay=0.25, adsrsustain=0, adsrrelease=0.2)
    b.add("Keys/Plucked/Vibraphone", "Keys Vibes Mallet", "Mallet tone with a motor tremolo", KEYS, dcorange=2/3,
          sawvolume=0, pulsevolume=1, dcopwmvalue=0.1, filtercutoff=0.6, adsrdecay=0.6, adsrsustain=0,
          adsrrelease=0.45, lfowaveform=0, lforate=0.45, filtermodulationvalue=0.3)
    b.add("Keys/Plucked/Steel Drum", "Keys Steel Drum", "Ringing resonant mallet with an odd overtone", KEYS,
          dcorange=2/3, filtercutoff=0.58, filterresonance=0.8, filterenvelopevalue=0.3, adsrdecay=0.35,
          adsrsustain=0, adsrrelease=0.25, suboscvolume=0)
    b.add("Keys/Plucked/Koto", "Keys Koto Plucked", "Bright pluck with a fast filter drop", KEYS, dcorange=2/3,
          sawvolume=1, pulsevolume=0, filtercutoff=0.6, filterresonance=0.4, filterenvelopevalue=0.7,
          adsrdecay=0.28, adsrsustain=0, adsrrelease=0.2)
    b.add("Keys/Plucked/Muted Guitar", "Keys Guitar Muted", "Palm-muted pluck, tight and short", KEYS,
          sawvolume=1, pulsevolume=0.3, filtercutoff=0.56, filterenvelopevalue=0.5, adsrdecay=0.16, adsrsustain=0,
          adsrrelease=0.08)
    b.add("Keys/Plucked/Toy Piano", "Keys Toy Bright", "Tiny high piano with a tinny edge", KEYS, dcorange=1,
          filtercutoff=0.7, adsrdecay=0.3, adsrsustain=0, suboscvolume=0)
    b.add("Keys/Plucked/Hammered Dulcimer", "Keys Dulcimer", "Struck strings with a long ring", KEYS,
          dcorange=2/3, sawvolume=1, pulsevolume=0, filtercutoff=0.64, filterenvelopevalue=0.45, adsrdecay=0.6,
          adsrsustain=0.05, adsrrelease=0.5)
    b.add("Keys/Plucked/Wurly Drive", "Keys EP Driven", "Reedy electric piano pushed into the drive", KEYS,
          distortionamount=0.1, filtercutoff=0.62, adsrdecay=0.5, adsrsustain=0.25)
    b.add("Keys/Plucked/Soft Harp", "Keys Harp", "Soft harp pluck with a long release", KEYS, sawvolume=0.3,
          pulsevolume=0.8, dcopwmvalue=0.05, filtercutoff=0.58, filterenvelopevalue=0.4, adsrdecay=0.55,
          adsrsustain=0, adsrrelease=0.55)

    organ = dict(KEYS, vcamode=0, sawvolume=0, pulsevolume=1, dcopwmvalue=0, filterenvelopevalue=0,
                 controlvelocityvolume=0, adsrdecay=0.5)
    b.add("Keys/Organ/Flute Organ", "Keys Organ Flute", "Soft flute stop, a square filtered almost to a sine",
          organ, filtercutoff=0.5)
    b.add("Keys/Organ/Full Drawbars", "Keys Organ Full", "Square, sub and saw together, all stops out", organ,
          sawvolume=0.5, suboscvolume=0.8, filtercutoff=0.8)
    b.add("Keys/Organ/High Pipe", "Keys Organ Pipe", "A bright four-foot pipe stop", organ, dcorange=2/3,
          filtercutoff=0.7)
    b.add("Keys/Organ/Leslie Organ", "Keys Organ Rotary", "Fast vibrato and filter wobble like a rotary speaker",
          organ, lforate=0.62, dcolfovalue=0.08, filtermodulationvalue=0.6, filtercutoff=0.7)
    b.add("Keys/Organ/Click Organ", "Keys Organ Percussion", "Organ with a percussive click on the attack", organ,
          vcamode=1, adsrdecay=0.2, adsrsustain=0.7, adsrrelease=0.05, filterenvelopevalue=0.5, filtercutoff=0.6)
    b.add("Keys/Organ/Overdriven Organ", "Keys Organ Drive", "Rock organ through the distortion", organ,
          distortionamount=0.3, sawvolume=0.4, filtercutoff=0.72)
    b.add("Keys/Organ/Church Organ", "Keys Organ Church", "Full low register with a slow speak", organ,
          dcorange=0, suboscvolume=0.7, sawvolume=0.6, vcamode=1, adsrattack=0.1, adsrsustain=1, adsrrelease=0.3,
          filtercutoff=0.74)
    b.add("Keys/Organ/Combo Organ", "Keys Organ Combo", "Thin reedy sixties combo organ", organ, dcopwmvalue=0.75,
          filtercutoff=0.74, lforate=0.55, dcolfovalue=0.05)
    b.add("Keys/Organ/Gospel Organ", "Keys Organ Gospel", "Warm organ that swells with a bit of growl", organ,
          sawvolume=0.6, vcamode=1, adsrattack=0.05, adsrsustain=1, adsrrelease=0.12, filtercutoff=0.66,
          distortionamount=0.05)
    b.add("Keys/Organ/Reed Harmonium", "Keys Harmonium Reed", "Pumped reeds: narrow pulse and slow attack", organ,
          dcopwmvalue=0.9, vcamode=1, adsrattack=0.15, adsrsustain=1, adsrrelease=0.2, filtercutoff=0.64)
    return b


def chords():
    b = Bank("75-chords-families.bank", """
Chords: poly sounds meant for chord parts, stabs and comping. Short stabs end before the chord is
released; held chord sounds sit between keys and pads.""")
    stab = dict(POLY, adsrattack=0, adsrdecay=0.25, adsrsustain=0, adsrrelease=0.15, filterenvelopevalue=0.5,
                filtercutoff=0.62)
    b.add("Chords/Stabs/Techno Stab", "Chord Stab Techno", "Short resonant saw stab", stab, filterresonance=0.6)
    b.add("Chords/Stabs/Garage Organ Stab", "Chord Stab Organ", "Short organ chord with a click", stab,
          sawvolume=0, pulsevolume=1, dcopwmmode=0.5, dcopwmvalue=0, adsrdecay=0.18, filterenvelopevalue=0.3)
    b.add("Chords/Stabs/Horn Stab", "Chord Stab Brass", "Brassy swell and fall", stab, adsrattack=0.08,
          adsrdecay=0.35, adsrsustain=0.3, filterenvelopevalue=0.6)
    b.add("Chords/Stabs/Sharp Stab", "Chord Stab Bright", "Very short bright stab", stab, filtercutoff=0.76,
          adsrdecay=0.12, adsrrelease=0.05)
    b.add("Chords/Stabs/Driven Stab", "Chord Stab Distorted", "Stab through heavy distortion", stab,
          distortionamount=0.5)
    b.add("Chords/Stabs/Low Stab", "Chord Stab Low", "Dark stab an octave down", stab, dcorange=0,
          filtercutoff=0.58)
    b.add("Chords/Stabs/Reverse Stab", "Chord Swell Reverse", "Swells up and stops, a reversed stab", stab,
          adsrattack=0.42, adsrdecay=0.8, adsrsustain=1, adsrrelease=0.02, filterenvelopevalue=0.3)

    held = dict(POLY, adsrattack=0.02, adsrdecay=0.45, adsrsustain=0.6, adsrrelease=0.25)
    b.add("Chords/Held/Warm Chord", "Chord Warm", "Warm held saw chord", held, filtercutoff=0.66)
    b.add("Chords/Held/Bright Chord", "Chord Bright", "Open and bright for comping", held, filtercutoff=0.8,
          suboscvolume=0)
    b.add("Chords/Held/Square Chord", "Chord Square", "Hollow square chord", held, sawvolume=0, pulsevolume=1,
          dcopwmmode=0.5, dcopwmvalue=0.05)
    b.add("Chords/Held/Wobble Chord", "Chord Wobble Synced", "Chord pulsing with a synced filter LFO", held,
          lfosync=1, lforate=29/31, filtermodulationvalue=0.6, filtercutoff=0.6, adsrsustain=1)
    b.add("Chords/Held/Vibrato Chord", "Chord Vibrato", "Bright chord an octave up with a pitch vibrato", held,
          dcorange=2/3, lforate=0.5, dcolfovalue=0.15)
    b.add("Chords/Held/Noise Chord", "Chord Noise Airy", "Airy chord with a noise layer", held, noisevolume=0.6,
          filtercutoff=0.7)
    b.add("Chords/Held/Gated Chord", "Chord Gate Organ", "Chord gated like an organ, no envelope", held, vcamode=0,
          filterenvelopevalue=0, filtercutoff=0.62, pulsevolume=0.5)
    b.add("Chords/Held/FM Chord", "Chord FM Metallic", "Metallic chord from pulse filter FM", held, fmpulse=1,
          pulsevolume=0.5, fmintensity=0.6, filtercutoff=0.6)
    b.add("Chords/Held/Resonant Chord", "Chord Resonant", "Ringing resonant chord with a slow filter fall", held,
          filterresonance=0.7, filterenvelopevalue=0.55, filtercutoff=0.56, adsrdecay=0.6)
    b.add("Chords/Held/Twelve Decibel Chord", "Chord 12dB Soft", "Soft chord through the two-pole filter, slow to speak",
          held, filter12db=1, filtercutoff=0.45, filterenvelopevalue=0.45, adsrattack=0.15, adsrrelease=0.4)
    b.add("Chords/Held/Fifths Drone", "Chord Drone Low", "Low chord held like a drone with a long release", held,
          dcorange=0, suboscvolume=0.8, adsrsustain=0.9, adsrrelease=0.6)
    return b


def drums():
    b = Bank("85-drums-families.bank", """
Drums: each sound is a short envelope on noise, sub oscillator or a ringing filter. Key tracking is
mostly off so a drum sounds alike across the keyboard; toms and percussion keep it to be tuned.""")
    kick = voice(dcorange=0, sawvolume=0, suboscvolume=1, suboscmode=1, filtercutoff=0.5, filterresonance=0.5,
                 filterenvelopevalue=0.7, filterkeyboardvalue=0, vcamode=1, adsrdecay=0.24, adsrsustain=0,
                 adsrrelease=0.1)
    b.add("Drums/Kicks/Deep Kick", "Drum Kick Deep", "Long low boom, hip-hop style", kick, adsrdecay=0.38,
          filtercutoff=0.46)
    b.add("Drums/Kicks/Tight Kick", "Drum Kick Tight", "Short punchy kick", kick, adsrdecay=0.15,
          filterenvelopevalue=0.8)
    b.add("Drums/Kicks/Clicky Kick", "Drum Kick Click", "Kick with a noise click on top", kick, noisevolume=0.5,
          whitenoiseenabled=1, adsrdecay=0.2)
    b.add("Drums/Kicks/Eight Oh Boom", "Drum Kick Boom Sub", "The stepped sub wave as a long booming kick", kick,
          suboscmode=0, adsrdecay=0.5, adsrrelease=0.3, filterresonance=0.3)
    b.add("Drums/Kicks/Distorted Kick", "Drum Kick Hard", "Kick clipped hard for industrial music", kick,
          distortionamount=0.9, adsrdecay=0.2)
    b.add("Drums/Kicks/Soft Kick", "Drum Kick Soft", "Soft rounded kick through the two-pole filter", kick,
          filter12db=1, filterresonance=0.2, filtercutoff=0.42)

    snare = dict(NOISE, dcorange=1/3, suboscvolume=0.3, filtercutoff=0.78, filterenvelopevalue=0.3, adsrdecay=0.24)
    b.add("Drums/Snares/Tight Snare", "Drum Snare Tight", "Short bright snare", snare, adsrdecay=0.16,
          filtercutoff=0.86)
    b.add("Drums/Snares/Fat Snare", "Drum Snare Fat", "Snare with a big body from the saw", snare, sawvolume=0.6,
          suboscvolume=0.6, adsrdecay=0.3)
    b.add("Drums/Snares/Brush", "Drum Snare Brush", "Soft filtered brush swish", snare, whitenoiseenabled=0,
          suboscvolume=0, adsrattack=0.1, adsrdecay=0.35, filtercutoff=0.74)
    b.add("Drums/Snares/Gated Snare", "Drum Snare Gated", "Eighties gated snare: loud then cut", snare,
          adsrdecay=0.5, adsrsustain=0.7, adsrrelease=0.02)
    b.add("Drums/Snares/Dirty Snare", "Drum Snare Distorted", "Snare through the distortion", snare,
          distortionamount=0.6)

    hat = dict(NOISE, filtercutoff=1, filterresonance=0.3, adsrdecay=0.12)
    b.add("Drums/Hats/Tick Hat", "Drum Hat Tick", "The shortest tick", hat, adsrdecay=0.06, adsrrelease=0.02)
    b.add("Drums/Hats/Metal Hat", "Drum Hat Metallic", "Metallic hat from pulse FM on the filter", hat,
          pulsevolume=0.6, dcorange=1, fmpulse=1, fmintensity=0.8, adsrdecay=0.15)
    b.add("Drums/Hats/Ride", "Drum Ride Cymbal", "Long ringing ride", hat, adsrdecay=0.55, adsrrelease=0.4,
          filterresonance=0.6, pulsevolume=0.3, dcorange=1)
    b.add("Drums/Hats/Crash", "Drum Crash Cymbal", "Crash cymbal with a long wash", hat, adsrdecay=0.7,
          adsrrelease=0.6, filtercutoff=0.9)

    perc = dict(NOISE, noisevolume=0.2, pulsevolume=1, dcorange=2/3, dcopwmmode=0.5, dcopwmvalue=0.1,
                filterkeyboardvalue=1, filtercutoff=0.6, filterresonance=0.7, filterenvelopevalue=0.3, adsrdecay=0.2)
    b.add("Drums/Percussion/Cowbell", "Drum Cowbell", "Two-tone metallic cowbell", perc, fmpulse=1, fmintensity=0.45)
    b.add("Drums/Percussion/Wood Block", "Drum Woodblock", "Dry high click", perc, adsrdecay=0.1, filterresonance=0.85)
    b.add("Drums/Percussion/Conga", "Drum Conga", "Low tuned conga", perc, dcorange=1/3, adsrdecay=0.25,
          filterresonance=0.6)
    b.add("Drums/Percussion/Claves", "Drum Claves", "Sharp high claves", perc, dcorange=1, adsrdecay=0.14,
          filterresonance=0.9)
    b.add("Drums/Percussion/Low Tom", "Drum Tom Low", "Deep tom with a pitched ring", perc, dcorange=0,
          suboscvolume=0.8, adsrdecay=0.35, filterresonance=0.85)
    b.add("Drums/Percussion/Electro Tom", "Drum Tom Electro", "Synth tom that glides down on each hit", perc,
          dcorange=1/3, portamentomode=1, portamentointensity=0.35, adsrdecay=0.3)

    loop = dict(kick, seqenabled=1, arpseqtempo=3/11, adsrdecay=0.2)
    b.add("Drums/Loops/Four On The Floor", "Drum Loop Kick House", "A kick on every beat", loop,
          steps="0 r r r")
    b.add("Drums/Loops/Broken Beat", "Drum Loop Kick Broken", "Syncopated kick pattern with accents", loop,
          controlvelocityvolume=1, steps="0v1 r r 0v0.5 r r 0v1 r r 0v0.6 0v1 r r r 0v0.5 r")
    b.add("Drums/Loops/Shaker Groove", "Drum Loop Shaker", "A shaker in swung sixteenths with accents",
          dict(hat, seqenabled=1, arpseqtempo=3/11, arpseqshuffle=0.6, controlvelocityvolume=1),
          steps="0v1 0v0.4 0v0.7 0v0.4")
    b.add("Drums/Loops/Snare Roll", "Drum Loop Snare Roll", "A snare roll building in velocity",
          dict(snare, seqenabled=1, arpseqtempo=6/11, adsrdecay=0.1, controlvelocityvolume=1),
          steps="0v0.1 0v0.15 0v0.2 0v0.25 0v0.3 0v0.35 0v0.4 0v0.45 0v0.5 0v0.55 0v0.6 0v0.7 0v0.8 0v0.9 0v1 0v1")
    b.add("Drums/Loops/Conga Pattern", "Drum Loop Conga", "A tuned conga pattern on two pitches",
          dict(perc, dcorange=1/3, seqenabled=1, arpseqtempo=3/11, adsrdecay=0.22),
          steps="0 r 7 0 r 0 7 r 0 r 7 7 r 0 r 12")
    return b


def effects():
    b = Bank("95-effects-families.bank", """
Effects: sounds for transitions and atmosphere. They use what the other recipes avoid: extreme
LFO depth on pitch, the noise LFO, very slow glides, self-oscillating resonance and feedback-like
filter FM.""")
    fx = voice(dcorange=1/3, sawvolume=1, suboscvolume=0, vcamode=1, adsrsustain=1, adsrrelease=0.3,
               filtercutoff=0.7)
    b.add("Effects/Sweeps/Rising Sweep", "FX Riser Filter", "Filter envelope slowly opening over a second", fx,
          filtercutoff=0.4, filterenvelopevalue=0.9, adsrattack=0.55, adsrdecay=0.9, filterresonance=0.6)
    b.add("Effects/Sweeps/Falling Sweep", "FX Fall Filter", "A bright tone closing down", fx, filtercutoff=0.45,
          filterenvelopevalue=0.9, adsrdecay=0.6, adsrsustain=0, adsrrelease=0.5, filterresonance=0.6)
    b.add("Effects/Sweeps/Slow Glide Up", "FX Glide Pitch", "Very slow portamento between notes", fx,
          portamentomode=1, portamentointensity=0.85)
    b.add("Effects/Sweeps/Zipper", "FX Zip Fast", "Fast stepped pitch LFO: a zipper", fx, lfowaveform=1/3,
          lforate=0.85, dcolfovalue=0.5)
    b.add("Effects/Sweeps/Jet Flyby", "FX Noise Jet", "Noise through a slowly swept resonant filter", fx,
          sawvolume=0, noisevolume=1, whitenoiseenabled=1, filtercutoff=0.55, filterresonance=0.8,
          filtermodulationvalue=0.7, lforate=0.22)

    b.add("Effects/Sci-Fi/UFO", "FX UFO Vibrato", "Fast deep vibrato on a resonant tone", fx, dcorange=2/3,
          lforate=0.62, dcolfovalue=0.4, filterresonance=0.5)
    b.add("Effects/Sci-Fi/Robot Voice", "FX Robot Random", "Random filter steps on a buzzy pulse", fx,
          sawvolume=0, pulsevolume=1, dcopwmmode=0.5, dcopwmvalue=0.8, lfowaveform=2/3, lforate=0.7,
          filtermodulationvalue=0.7, filterresonance=0.6)
    b.add("Effects/Sci-Fi/Data Stream", "FX Random Pitch", "Random pitch steps, a computer thinking", fx,
          dcorange=1, lfowaveform=2/3, lforate=0.75, dcolfovalue=0.6, dcolfovaluesnap=1, adsrsustain=0.8)
    b.add("Effects/Sci-Fi/Ring Mod Clang", "FX Metallic FM", "Saw FM at high intensity: inharmonic clang", fx,
          fmsaw=1, fmintensity=1, filterresonance=0.7, filtercutoff=0.6, adsrdecay=0.5, adsrsustain=0)
    b.add("Effects/Sci-Fi/Transporter", "FX Shimmer Noise", "Noise LFO shaking the pitch of a high tone", fx,
          dcorange=1, lfowaveform=1, lforate=0.8, dcolfovalue=0.3, adsrattack=0.3)
    b.add("Effects/Sci-Fi/Self Oscillation", "FX Resonance Sine", "The filter ringing on its own, a pure whistle",
          fx, sawvolume=0.1, filterresonance=1, filtercutoff=0.6, filterkeyboardvalue=1)

    b.add("Effects/Noise/Rain", "FX Noise Rain", "Soft crackling rain", fx, sawvolume=0, noisevolume=1,
          filtercutoff=0.82, lfowaveform=1, lforate=0.9, filtermodulationvalue=0.4)
    b.add("Effects/Noise/Steam", "FX Noise Steam", "A hiss that swells in and fades", fx, sawvolume=0,
          noisevolume=1, whitenoiseenabled=1, filtercutoff=0.86, adsrattack=0.3, adsrrelease=0.5)
    b.add("Effects/Noise/Thunder", "FX Noise Thunder", "Low rumbling noise with a slow decay", fx, sawvolume=0,
          noisevolume=1, suboscvolume=0.5, dcorange=0, filtercutoff=0.5, filterenvelopevalue=0.3, adsrdecay=0.7,
          adsrsustain=0.2, distortionamount=0.3)
    b.add("Effects/Noise/Geiger Counter", "FX Noise Clicks", "Random clicks from the sequencer and noise", fx,
          sawvolume=0, noisevolume=1, whitenoiseenabled=1, adsrdecay=0.05, adsrsustain=0, adsrrelease=0.02,
          seqenabled=1, arpseqtempo=6/11, controlvelocityvolume=1,
          steps="0v1 r r 0v0.5 r 0v1 r r r 0v0.3 0v1 r 0v0.6 r r r")
    b.add("Effects/Noise/Engine Hum", "FX Motor Hum", "Low buzzing motor with a wobble", fx, dcorange=0,
          pulsevolume=1, sawvolume=0, dcopwmmode=0.5, dcopwmvalue=0.9, filtercutoff=0.55, lforate=0.55,
          dcolfovalue=0.1)

    b.add("Effects/Alarms/Klaxon", "FX Alarm Klaxon", "Two-tone square alarm", fx, sawvolume=0, pulsevolume=1,
          dcopwmmode=0.5, dcopwmvalue=0, lfowaveform=1/3, lforate=0.28, dcolfovalue=0.32, dcolfovaluesnap=1)
    b.add("Effects/Alarms/Heartbeat Monitor", "FX Beep Sequence", "A beeping monitor from the sequencer", fx,
          dcorange=1, sawvolume=0, pulsevolume=1, dcopwmmode=0.5, dcopwmvalue=0, seqenabled=1, arpseqtempo=0,
          steps="0l0.5 r r r r r r r")
    return b


def mpe():
    b = Bank("97-mpe.bank", """
Expressive sounds for MPE controllers: "mpeEnabled" on, the note's pressure and timbre (slide) reach
the filter through "controlbenderfilter" (mixed by crossfade1) and the level through velocity-to-
volume (mixed by crossfade2); rise and fall set how quickly the expression follows the finger, and
pressureScale shapes the pressure curve. Each sounds complete without expression, and opens up with
it.""")
    pad = dict(POLY, **MPE)
    lead = dict(LEAD, **MPE)
    b.add("MPE/Pads/Pressure Strings", "MPE Pad Strings Pressure", "Violins that grow louder and brighter with pressure",
          pad, dcorange=2/3, suboscvolume=0, filtercutoff=0.78, adsrattack=0.15, adsrrelease=0.3, crossfade1=0,
          crossfade2=0, rise=0.2, fall=0.3)
    b.add("MPE/Pads/Slide Filter Pad", "MPE Pad Timbre Filter", "Slide opens the filter, pressure gives the level",
          pad, controlbenderfilter=0.4, crossfade1=1, crossfade2=0, filtercutoff=0.52, filterresonance=0.5,
          adsrattack=0.15, bipolarTimbre=0)
    b.add("MPE/Pads/Breathing Choir", "MPE Pad Choir", "PWM choir whose breath follows pressure", pad,
          sawvolume=0, pulsevolume=1, dcopwmmode=1, dcopwmvalue=0.7, lforate=0.3, filtercutoff=0.7, noisevolume=0.35,
          adsrattack=0.45, adsrrelease=0.6, crossfade1=0.5, crossfade2=0, rise=0.3, fall=0.5, pressureScale=0.3)
    b.add("MPE/Pads/Glass Swell", "MPE Pad Glass Resonant", "Resonant glass pad swelling with pressure", pad,
          dcorange=2/3, filterresonance=0.7, filtercutoff=0.6, suboscvolume=0, crossfade1=0, rise=0.4, fall=0.6)
    b.add("MPE/Pads/Dark Drone Pressure", "MPE Pad Drone", "Low drone that only speaks under pressure", pad,
          dcorange=0, suboscvolume=1, filtercutoff=0.54, controlvelocityvolume=0.8, controlbenderfilter=0.5,
          crossfade1=0, adsrattack=0.35, adsrrelease=0.7, rise=0.5, fall=0.8)
    b.add("MPE/Pads/Timbre Morph Pad", "MPE Pad Timbre Level", "Slide sets the level, pressure the brightness", pad,
          crossfade1=0, crossfade2=1, bipolarTimbre=0, filtercutoff=0.62, adsrattack=0.2)

    b.add("MPE/Leads/Pressure Saw Lead", "MPE Lead Saw", "Saw lead: pressure for volume and filter", lead,
          crossfade1=0, crossfade2=0, rise=0.05, fall=0.1, portamentomode=0.5)
    b.add("MPE/Leads/Slide Wah Lead", "MPE Lead Wah", "A resonant lead whose slide works like a wah pedal", lead,
          controlbenderfilter=0.5, filterresonance=0.65, filtercutoff=0.58, crossfade1=1, bipolarTimbre=1,
          portamentomode=0.5)
    b.add("MPE/Leads/Bowed Lead", "MPE Lead Bowed", "Slow rise: the note swells like a bowed string", lead,
          adsrattack=0.2, rise=0.6, fall=0.4, pressureScale=0.2, crossfade1=0, portamentomode=0.5)
    b.add("MPE/Leads/Expressive Flute", "MPE Lead Flute Breath", "Breathy square lead led by pressure", lead,
          sawvolume=0, pulsevolume=0.8, dcopwmmode=0.5, dcopwmvalue=0, noisevolume=0.3, filtercutoff=0.62,
          crossfade1=0, rise=0.15, fall=0.2, portamentomode=0.5, lforate=0.4, dcolfovalue=0.06)
    b.add("MPE/Leads/Bent Pulse Lead", "MPE Lead Pitch Bend", "Pulse lead for wide per-note bends and slides", lead,
          sawvolume=0, pulsevolume=1, dcopwmmode=0.5, dcopwmvalue=0.5, controlbenderdco=0.5, crossfade1=0.5,
          portamentomode=0.5, filtercutoff=0.72)
    b.add("MPE/Leads/Growl Pressure Lead", "MPE Lead FM", "Filter FM lead that snarls harder under pressure", lead,
          fmsaw=1, fmintensity=0.8, filtercutoff=0.54, controlbenderfilter=0.35, crossfade1=0,
          portamentomode=0.5, filterenvelopevalue=0.55, adsrdecay=0.35, adsrsustain=0.45)

    keys = dict(KEYS, **MPE)
    b.add("MPE/Keys/Pressure Piano", "MPE Keys Piano", "Electric piano that blooms when pressed after the strike",
          keys, crossfade1=0, controlvelocityvolume=0.4, rise=0.3, fall=0.4)
    b.add("MPE/Keys/Slide Clav", "MPE Keys Clav", "Clavinet-like pluck, slide brightens it", keys,
          sawvolume=0, pulsevolume=1, dcopwmvalue=0.7, filtercutoff=0.6, filterresonance=0.4, adsrdecay=0.3,
          crossfade1=1, bipolarTimbre=0, controlbenderfilter=0.35)
    b.add("MPE/Keys/Expressive Organ", "MPE Keys Organ", "Organ whose swell pedal is the key pressure", keys,
          dcorange=0, sawvolume=0.5, pulsevolume=1, dcopwmvalue=0, filterenvelopevalue=0, controlvelocityvolume=0.6,
          adsrattack=0.12, adsrsustain=1, adsrrelease=0.2, crossfade2=0, filtercutoff=0.6, rise=0.1, fall=0.15)
    b.add("MPE/Keys/Mallet Pressure", "MPE Keys Mallet", "Mallets that ring longer and brighter under pressure",
          keys, dcorange=2/3, filterresonance=0.7, filtercutoff=0.56, adsrdecay=0.45, adsrsustain=0.3,
          crossfade1=0, pressureScale=0.7)

    bass = dict(MONO_SAW, **MPE)
    b.add("MPE/Basses/Pressure Bass", "MPE Bass Pressure Pulse", "Mono pulse bass whose filter opens with pressure",
          bass, sawvolume=0, pulsevolume=1, dcopwmmode=0.5, dcopwmvalue=0.4, filtercutoff=0.56,
          filterenvelopevalue=0.55, adsrdecay=0.4, adsrsustain=0.5, controlbenderfilter=0.3, crossfade1=0, rise=0.1,
          fall=0.2)
    b.add("MPE/Basses/Slide Acid Bass", "MPE Bass Acid", "Acid bass with the resonant filter on the slide", bass,
          dcorange=1/3, filterresonance=0.8, filtercutoff=0.48, filterenvelopevalue=0.6, adsrsustain=0.3,
          controlbenderfilter=0.5, crossfade1=1, bipolarTimbre=1)
    b.add("MPE/Basses/Fretless Slide", "MPE Bass Fretless", "Round bass for slides between notes", bass,
          portamentomode=0, portamentointensity=0.3, controlbenderdco=1/6, adsrattack=0.04, adsrsustain=0.9,
          filtercutoff=0.58, crossfade1=0.5)

    b.add("MPE/Textures/Pressure Wind", "MPE FX Wind", "Noise wind howling harder with pressure",
          dict(NOISE, polymode=1, **MPE), noisevolume=1, whitenoiseenabled=0, filtercutoff=0.6, filterresonance=0.7,
          filterkeyboardvalue=1, adsrattack=0.3, adsrsustain=1, adsrrelease=0.5, controlbenderfilter=0.6,
          crossfade1=0.3, rise=0.6, fall=0.9)
    b.add("MPE/Textures/Sequenced Pressure", "MPE Sequence Pressure", "A running sequence whose filter you play with pressure",
          dict(SEQ, **MPE), controlbenderfilter=0.45, crossfade1=0, filtercutoff=0.56,
          steps="0 12 7 0 10 0 7 12")
    b.add("MPE/Textures/Arpeggio Timbre", "MPE Arpeggio Timbre", "An arpeggio brightened by slide, louder under pressure",
          dict(ARP, **MPE), controlbenderfilter=0.4, crossfade1=1, bipolarTimbre=0, arpmode=1/6)
    return b


def main():
    total = 0
    for recipe in (basses, leads, sequences, arpeggios, pads, keys, chords, drums, effects, mpe):
        bank = recipe()
        total += bank.write()
        print("%-30s %3d presets" % (bank.filename, len(bank.presets)))
    print("%-30s %3d presets" % ("total", total))


if __name__ == "__main__":
    main()
