# The lighthouse door. A gull on the ledge above it guards the brass key.
handler openscene()
  global visited
  global here
  here = "door"
  visited = visited & "door "
endhandler

# Throws the pebble up at the ledge: it flies, falls and bounces off the lighthouse wall.
handler throw()
  global pebble
  pebble = "in flight"
  @playsound("gulls")
  @makeball("Pebble", 40, 0, 24, 1, 1, 30)
endhandler
