# The way out of the tavern and down the lighthouse stairs: back to the harbour.
handler press()
  @12081(outside())
endhandler
