# Save, open and quit come with checkpoints; for now only quitting asks.
handler press()
  pass
endhandler

# The evening's hour is written across the top of the options.
handler openflat()
  @visualeffect(effect5, 8)
  # x 120, y 40, packed as x * 65536 + y
  @drawstring("Dusk at Tidewater harbour", 7864360, 1, 0)
endhandler
