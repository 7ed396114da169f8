@echo off
echo The sources are built.
