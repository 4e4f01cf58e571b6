@echo off
rem Starts the Vorelin panel with the simulated board in its own process: number 4 reaches the board.
start "" "%~dp0vorelin.exe" --simulated-board
