# Opens a saved evening: the harbour, the pockets and the horns as they were.
handler press()
  @open("tidewater")
endhandler
