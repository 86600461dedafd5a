# The panel under the harbour view: a lantern to act where the player stands.
handler openflat()
  # x 236, y 356, packed as x * 65536 + y
  @drawstring("Act here", 15466852, 1, 0)
endhandler
