handler look()
  return "a smooth grey pebble, good for throwing"
endhandler

# Where the thrown pebble came down, and why its flight ended.
handler endball(why)
  global pebble
  pebble = "landed at " & why
endhandler
