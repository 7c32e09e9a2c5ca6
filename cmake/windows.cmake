# The Windows build: its tests come next.
