# Leaving the harbour ends the game.
handler press()
  @12079("The harbour lamps fade behind you. Goodbye.")
  @quit()
endhandler
