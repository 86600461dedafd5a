# The checkers board on the tavern table: the ferryman answers.
handler press()
  @playsound("bell")
  return "board: " & @20084("ferryman", challenge())
endhandler
