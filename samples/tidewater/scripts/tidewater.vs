# The stage: the flat pictures of the town.
handler openstage()
  @delay(15)
endhandler

handler press()
  @12079("Nothing happens here.")
  return "nothing"
endhandler

# The flats the player can turn to: the options, and back out to the harbour.
handler options()
  @12081(keydown("O"))
  return "options"
endhandler

handler harbour()
  @12081(outside())
  return "harbour"
endhandler
