# Save, open and quit come with checkpoints; for now only quitting asks.
handler press()
  pass
endhandler
