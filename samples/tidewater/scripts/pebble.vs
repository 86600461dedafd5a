handler look()
  return "a smooth grey pebble, good for throwing"
endhandler

# Where the thrown pebble came down, and why its flight ended. On its way it has startled
# the gull off the ledge, and the brass key falls to the cobbles.
handler endball(why)
  global pebble
  global key
  pebble = "landed at " & why
  if key = "on the ledge"
    key = "on the ground"
    @12079("The gull takes off with a shriek, and something bright drops from the ledge.")
  endif
endhandler
