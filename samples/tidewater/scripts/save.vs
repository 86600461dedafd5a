# Saves the evening to a checkpoint file the player chooses.
handler press()
  @save("tidewater")
endhandler
