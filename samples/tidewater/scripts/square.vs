# The market square: stalls closed for the night; the old keeper waits here.
handler openscene()
  global visited
  global here
  here = "square"
  visited = visited & "square "
endhandler
