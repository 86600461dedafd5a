# The lantern on the harbour's panel: act where the player stands.
handler press()
  @12081(act())
endhandler
