#!/usr/bin/env python3
"""Runs quill-host on a script in a fresh layer home and checks, with configparser, that the
option file the library writes in the user's Windows directory holds the settings of the options sheet: the
browser view sets, the confirmations, the colours and font styles, each under its section."""
import configparser
import os
import shutil
import subprocess
import sys

host, script, home = sys.argv[1:4]
ini = os.path.join(home, 'windows', 'quill.ini')
shutil.rmtree(home, ignore_errors=True)
os.makedirs(home)
env = dict(os.environ, PF_HOME=home, PF_DISPLAY='headless')
subprocess.run([host, script], env=env, check=True, stdout=subprocess.DEVNULL)

parser = configparser.ConfigParser(interpolation=None, strict=True)
parser.optionxform = str  # keys keep their letter case
with open(ini, encoding='latin-1') as f:
    parser.read_file(f)
expected = {
    'Symbolic': {'MemberSortOrder': '1', 'GroupMembersByKind': '1', 'ClassListing': '0', 'ClassSortByPackage': '0'},
    'Confirmation': {'ConfirmMemberDelete': '1', 'ConfirmClassDelete': '1', 'ConfirmInheritance': '1',
                     'ConfirmMultiples': '2'},
    'General Options': {'UndoLevel': '100', 'HierShowEditor': '0', 'HierShowMember': '0'},
    'Colors': {'Comment': None, 'Keyword': None, 'SelectedText': None, 'ExecutionLineBackground': None},
    'Font Styles': {'Comment': '0', 'Keyword': '0', 'CustomKeyword': '0'},
}
failures = []
for section, keys in expected.items():
    if not parser.has_section(section):
        failures.append(f'no section [{section}]')
        continue
    for key, value in keys.items():
        got = parser.get(section, key, fallback=None)
        if got is None or (value is not None and got != value):
            failures.append(f'[{section}] {key} = {got!r}, wanted {value!r}')
if failures:
    print('\n'.join(failures))
    print(open(ini, encoding='latin-1').read())
    sys.exit(1)
print('option file checked:', ', '.join(expected))
