# The stage: the flat pictures of the town.
handler openstage()
  @delay(15)
endhandler

handler press()
  @12079("Nothing happens here.")
  return "nothing"
endhandler
