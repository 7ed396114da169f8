@echo off
echo The batch step copies notes.txt
copy notes.txt copied.txt
