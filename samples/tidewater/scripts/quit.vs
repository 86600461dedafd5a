# The quit button asks first; its flat and the stage hear the press too.
handler press()
  @12079("Leave the harbour?")
  pass
endhandler
