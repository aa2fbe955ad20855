#!/usr/bin/env python3
"""Moves QML colour literals that several pages share into Theme.palette.

Counts, per colour, the QML files under app/ that quote it; a colour quoted in two files or
more gets a role name (ROLES below) and each quote becomes `Theme.palette.<role>`, except in
the files listed in SKIP. A light/dark pair written as `Theme.dark ? "#dark" : "#light"` in two
files or more becomes one role (PAIRS). A page keeps a literal only for a colour no other page
uses. With --check it only prints what it would change. The web-view window's title bar is
left alone (SKIP).
"""
import collections, pathlib, re, sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
SKIP = {
    # The web-view window's title bar is drawn in a process of its own, without the theme.
    'TitleBar',
}
# role: (light, dark) for pairs written as a theme ternary.
PAIRS = {
    'hairline': ('#E2E8F0', '#334155'),
    'titleInk': ('#111827', '#F1F5F9'),
    'secondaryInk': ('#64748B', '#94A3B8'),
    'mutedInk': ('#64748B', '#CBD5E1'),
}
# role: colour, the same in both themes (as the pages draw it today).
ROLES = {
    # states
    'danger': '#EF4444', 'dangerStrong': '#DC2626', 'dangerInk': '#7F1D1D', 'dangerTint': '#33EF4444',
    'success': '#22C55E', 'successStrong': '#16A34A', 'successTint': '#2622C55E', 'positive': '#10B981',
    'warning': '#F59E0B', 'caution': '#F97316', 'info': '#3B82F6', 'actionBlue': '#2563EB', 'lightBlue': '#60A5FA',
    'noticeFill': '#FEF3C7', 'noticeInk': '#92400E', 'amber': '#FBBF24', 'goldInk': '#4A2F06',
    # brand and accents
    'brandViolet': '#7C3AED', 'accentViolet': '#8B5CF6', 'violetTint': '#EDE9FE', 'supportIndigo': '#6366F1',
    # the statistics pages' material colours
    'statBlue': '#2196F3', 'statGreen': '#4CAF50', 'statGreenTint': '#E8F5E9', 'statRed': '#F44336',
    'statOrange': '#FF9800', 'snackbar': '#323232',
    # neutrals, lightest first
    'white': '#FFFFFF', 'slate50': '#F8FAFC', 'optionFill': '#F4F7FB', 'slate100': '#F1F5F9', 'slate200': '#E2E8F0',
    'slate300': '#CBD5E1', 'slate400': '#94A3B8', 'slate500': '#64748B', 'slate600': '#475569', 'slate700': '#334155',
    'gray200': '#E5E7EB', 'gray400': '#9CA3AF', 'gray500': '#6B7280', 'gray800': '#1F2937', 'gray900': '#111827',
    'sheetDark': '#202636', 'hudFill': '#F0111827',
    # veils over a page (white on dark, black on light)
    'whiteVeil5': '#0DFFFFFF', 'whiteVeil8': '#14FFFFFF', 'blackVeil4': '#0A000000',
}
LITERAL = re.compile(r'"(#[0-9A-Fa-f]{6}|#[0-9A-Fa-f]{8})"')
# `Theme.dark`, or a page's own `dark` / `pill.dark` that copies it.
TERNARY = re.compile(r'((?<![\w.])(?:Theme\.|pill\.)?dark) \? "(#[0-9A-Fa-f]{6,8})" : "(#[0-9A-Fa-f]{6,8})"')


def argb(value):
    v = value.upper().lstrip('#')
    return ('FF' + v) if len(v) == 6 else v


def files():
    return sorted((ROOT / 'app').rglob('*.qml'))


def usage():
    by_colour = collections.defaultdict(set)
    by_pair = collections.defaultdict(set)
    for f in files():
        text = f.read_text()
        for m in TERNARY.finditer(text):
            by_pair[(argb(m.group(3)), argb(m.group(2)))].add(f.stem)
        for m in LITERAL.finditer(text):
            by_colour[argb(m.group(1))].add(f.stem)
    return by_colour, by_pair


def rewrite(check):
    by_colour, by_pair = usage()
    pair_role = {(argb(l), argb(d)): r for r, (l, d) in PAIRS.items()}
    colour_role = {argb(v): r for r, v in ROLES.items()}
    missing = sorted(c for c, fs in by_colour.items() if len(fs) >= 2 and c not in colour_role)
    if missing:
        print('colours in two files or more without a role:', ' '.join(missing))
    changed = 0
    for f in files():
        if f.stem in SKIP:
            continue
        text = f.read_text()

        def pair(m):
            key = (argb(m.group(3)), argb(m.group(2)))
            role = pair_role.get(key)
            if role and len(by_pair[key]) >= 2:
                return 'Theme.palette.' + role
            return m.group(0)

        def single(m):
            key = argb(m.group(1))
            role = colour_role.get(key)
            if role and len(by_colour[key]) >= 2:
                return 'Theme.palette.' + role
            return m.group(0)

        out = LITERAL.sub(single, TERNARY.sub(pair, text))
        if out != text:
            changed += 1
            if check:
                print('would change', f.relative_to(ROOT))
            else:
                f.write_text(out)
    return changed


if __name__ == '__main__':
    print(rewrite(check='--check' in sys.argv[1:]), 'files')
