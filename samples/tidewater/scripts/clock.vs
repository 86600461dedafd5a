# The lighthouse clock: the player tries to set it going.
handler press()
  @12081(windclock())
endhandler
