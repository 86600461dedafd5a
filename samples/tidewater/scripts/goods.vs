# Things the player can carry.
handler openshop()
  @message("A pebble lies by the lighthouse door.")
endhandler
