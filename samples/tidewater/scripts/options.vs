# The options flat (the O key): save the evening, open a saved one, leave, or go back out.
handler openflat()
  @visualeffect(effect5, 8)
  @setcursor("hand")
  # Points are packed as x * 65536 + y.
  @drawstring("Dusk at Tidewater harbour", 13107400, 1, 0)
  @drawstring("Back to the harbour", 3276860, 1, 0)
  @drawstring("Save", 5243246, 1, 0)
  @drawstring("Open", 15729006, 1, 0)
  @drawstring("Quit", 26214766, 1, 0)
endhandler
