handler look()
  return "a smooth grey pebble, good for throwing"
endhandler
