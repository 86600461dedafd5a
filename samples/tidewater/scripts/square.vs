# The market square: stalls closed for the night.
handler openscene()
  global visited
  visited = visited & "square "
endhandler
