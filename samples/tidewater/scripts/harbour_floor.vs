# The harbour lies on one floor.
handler openfloor()
  global visited
  visited = visited & "harbour "
endhandler
